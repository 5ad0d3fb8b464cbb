#pragma once

#include <functional>

#include <QApplication>
#include <QString>

// The program's application object: an exception that escapes an event
// handler goes to the installed handler (the main window's) instead of
// ending the program.
class TStripvaultApplication : public QApplication {
 public:
  TStripvaultApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
  void SetExceptionHandler(std::function<void(const QString&)> Handler) { FHandler = std::move(Handler); }

 private:
  std::function<void(const QString&)> FHandler;
};
