#pragma once

#include <QDialog>
#include <QString>

class IUserPrompts;
class QLabel;
class QPushButton;

// The about box: the program's name and version, the maker's name and
// years, and a link to the web site. Shown modally, destroyed by the caller.
class TFormAbout : public QDialog {
  Q_OBJECT
 public:
  // `Prompts` opens the link; borrowed, must outlive the box.
  TFormAbout(QWidget* Owner, const QString& AppName, const QString& Url, const QString& Years,
             IUserPrompts* Prompts);

  QLabel* lblAbout = nullptr;
  QLabel* lblHyper = nullptr;
  QPushButton* Button1 = nullptr;

  void lblHyperClick();

 private:
  void FormCreate();

  QString FAppName;
  QString FUrl;
  QString FYEars;
  IUserPrompts* FPrompts;
};
