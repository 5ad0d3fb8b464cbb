#pragma once

#include <memory>

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QDialog;
class QUrl;
class QWidget;

// Every question the main window and its dialogs put to the user, and every
// hand-over to the desktop (browser, file manager). The window holds one
// instance; the default asks through the standard Qt dialogs, tests pass
// their own so that nothing blocks on a modal dialog.
//
// All calls run on the main thread.
class IUserPrompts {
 public:
  virtual ~IUserPrompts() = default;
  // A folder picker; true with `Folder` set when one was chosen.
  virtual bool SelectFolder(QWidget* Parent, const QString& Title, QString& Folder) = 0;
  // A question with the buttons Yes and No; true on Yes.
  virtual bool AskYesNo(QWidget* Parent, const QString& Text) = 0;
  // An information box with an OK button.
  virtual void ShowInfo(QWidget* Parent, const QString& Text) = 0;
  // A one-line question; true with `Value` set on OK. `Value` holds the
  // proposed answer on entry.
  virtual bool InputQuery(QWidget* Parent, const QString& Caption, const QString& Prompt, QString& Value) = 0;
  // A file picker with a filter ("Name|*.ext|Name|*.ext"); empty on cancel.
  virtual QString OpenFileName(QWidget* Parent, const QString& Filter) = 0;
  // A picker of one or more existing files; empty on cancel. By default the
  // single-file picker.
  virtual QStringList OpenFileNames(QWidget* Parent, const QString& Filter) {
    const QString one = OpenFileName(Parent, Filter);
    return one.isEmpty() ? QStringList() : QStringList{one};
  }
  // Runs a modal dialog; its QDialog result.
  virtual int ExecDialog(QDialog* Dialog) = 0;
  // Opens an address in the user's browser.
  virtual void OpenUrl(const QUrl& Url) = 0;
};

// The prompts through QFileDialog, QMessageBox, QInputDialog and
// QDesktopServices.
class TDialogPrompts : public IUserPrompts {
 public:
  bool SelectFolder(QWidget* Parent, const QString& Title, QString& Folder) override;
  bool AskYesNo(QWidget* Parent, const QString& Text) override;
  void ShowInfo(QWidget* Parent, const QString& Text) override;
  bool InputQuery(QWidget* Parent, const QString& Caption, const QString& Prompt, QString& Value) override;
  QString OpenFileName(QWidget* Parent, const QString& Filter) override;
  QStringList OpenFileNames(QWidget* Parent, const QString& Filter) override;
  int ExecDialog(QDialog* Dialog) override;
  void OpenUrl(const QUrl& Url) override;
};

// The message box of the prompts (title: the application's name), wide
// enough for its title on a title bar beside the window's icon and buttons
// (the box is otherwise sized by its text alone, which cuts the title of a
// short message such as "All files ok." to "S...t").
std::unique_ptr<QMessageBox> NewMessageBox(QWidget* Parent, QMessageBox::Icon Icon, const QString& Text,
                                           QMessageBox::StandardButtons Buttons);

// Turns a filter of the form "Name|*.a|Other|*.b;*.c" into the form that
// QFileDialog takes ("Name (*.a);;Other (*.b *.c)").
QString QtFileFilter(const QString& PipeFilter);
