#pragma once

#include <QObject>
#include <QString>

class IUserPrompts;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QWidget;

// The update check: fetches the update server's version file in the
// background, at start and then on a timer ("TimerCheckVersion", a child of
// the window), and offers a newer version once the answer is in. Nothing
// waits for the server and nothing is written to disk. Main thread only.
class TUpdateCheck : public QObject {
  Q_OBJECT

 public:
  // UpdateUrl: the server's base address, empty for no check; DownloadUrl:
  // the page opened when the user accepts (the server's when empty).
  // Window and Prompts are borrowed and outlive the check.
  TUpdateCheck(QWidget* Window, IUserPrompts* Prompts, const QString& UpdateUrl, const QString& DownloadUrl);

  // Starts a check unless one is running or none is configured.
  void Check();
  bool Running() const { return FReply != nullptr; }
  // Ends the running check and the timer; no check starts afterwards.
  void Stop();

 private:
  void Finished(QNetworkReply* Reply);

  QWidget* FWindow;        // borrowed
  IUserPrompts* FPrompts;  // borrowed
  QString FUpdateUrl;
  QString FDownloadUrl;
  QTimer* FTimer;
  QNetworkAccessManager* FNetwork;
  QNetworkReply* FReply = nullptr;  // the check in flight, or none
  bool FStopped = false;
};
