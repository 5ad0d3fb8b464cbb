#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include "app/user_prompts.h"

#include <QAction>
#include <QObject>

class TMainForm;

// Makes sure a QApplication exists (offscreen) and the UI texts are
// English; shortens the polling sleeps.
void EnsureGuiApplication();
// Runs the event loop until `done` answers true or `timeoutMs` passes.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
void PumpFor(int ms);

// Prompts that answer from scripted values and record what was asked.
class TFakePrompts : public IUserPrompts {
 public:
  bool SelectFolder(QWidget*, const QString& Title, QString& Folder) override;
  bool AskYesNo(QWidget*, const QString& Text) override;
  void ShowInfo(QWidget*, const QString& Text) override;
  bool InputQuery(QWidget*, const QString& Caption, const QString& Prompt, QString& Value) override;
  QString OpenFileName(QWidget*, const QString& Filter) override;
  int ExecDialog(QDialog* Dialog) override;
  void OpenUrl(const QUrl& Url) override;

  QString FolderAnswer;             // empty: the picker is cancelled
  bool YesAnswer = false;
  QStringList InputAnswers;         // taken in order; none left: cancel
  QString FileAnswer;
  std::function<int(QDialog*)> OnDialog;  // default: record and close

  QStringList FolderTitles;
  QStringList Questions;
  QStringList Infos;
  QStringList InputCaptions;
  QStringList DialogTexts;          // the report window's text, when one was shown
  QList<QUrl> OpenedUrls;
};

// A private settings folder (STRIPVAULT_CONFIG_DIR, XDG_STATE_HOME) and a
// library folder, restored on destruction.
class TGuiSandbox {
 public:
  TGuiSandbox();
  ~TGuiSandbox();
  QString ConfigDir() const { return FConfig.path(); }
  QString Library() const { return FLibrary.path(); }
  // Writes the settings file with these "key=value" lines in [Config].
  void WriteIni(const QStringList& ConfigLines) const;

 private:
  QTemporaryDir FConfig;
  QTemporaryDir FState;
  QTemporaryDir FLibrary;
  QByteArray FOldConfig, FOldState;
};

// A ZIP book written by this program: comment and page names as it writes
// them; pages are tiny WebP files.
void WriteConvertedBook(const QString& Path, int Pages);
// A ZIP book of JPEG pages without the program's comment.
void WriteForeignBook(const QString& Path, int Pages);
QString FixtureBook(const QString& Name);  // /work/shared/fixtures/books/<Name>, empty when absent

// A component of the main window (a widget, an action, a menu, a timer)
// reached by its name, the one the language files address; null when the
// window has none of that name and type.
template <class T>
T* Part(const QObject* Form, const char* Name) {
  if (!Form) return nullptr;
  for (QObject* found : Form->findChildren<QObject*>(QLatin1String(Name)))
    if (auto* part = dynamic_cast<T*>(found)) return part;
  return nullptr;
}
template <class T, class F>
T* Part(const std::unique_ptr<F>& Form, const char* Name) {
  return Part<T>(static_cast<const QObject*>(Form.get()), Name);
}

// Runs the command behind the window's action Name as its menu item does,
// whether the action is enabled or not.
template <class F>
void RunHandler(const F& Form, const char* Name) {
  QAction* action = Part<QAction>(Form, Name);
  if (action) emit action->triggered(false);
}
