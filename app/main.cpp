// Stripvault: the desktop comic-book archive manager.
#include <memory>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/main_form.h"
#include "app/stripvault_application.h"
#include "app/termination_signals.h"
#include "app/user_prompts.h"
#include "foundation/file_writer.h"
#include "version_info.h"

int main(int argc, char* argv[]) {
  // Books, settings and rules that would pass the file size limit fail
  // with "File too large" and leave the old file, instead of the signal
  // ending the program with its work half done.
  TFileWriter::IgnoreFileSizeSignal();
  TStripvaultApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Stripvault"));
  QApplication::setApplicationVersion(QStringLiteral(SV_VERSION_STRING));
  QApplication::setDesktopFileName(QStringLiteral("stripvault"));

  // A termination signal (logout, `kill`, Ctrl+C) closes the window as the
  // user would, so the threads stop, the settings are saved and the log is
  // written out. One that comes while the window is being made is acted on
  // once it stands. An open dialog is dismissed first and the window closed
  // once the dialog's own loop has returned; while closing is refused (file
  // names being cleaned) it is asked again until it succeeds.
  TMainForm* window = nullptr;
  bool signalled = false;
  QTimer retryClose;
  retryClose.setInterval(250);
  const auto tryClose = [&window, &signalled, &retryClose] {
    signalled = true;
    if (!window) return;
    if (QWidget* modal = QApplication::activeModalWidget()) {
      modal->close();
      retryClose.start();
      return;
    }
    if (window->close()) retryClose.stop();
    else if (!retryClose.isActive()) retryClose.start();
  };
  QObject::connect(&retryClose, &QTimer::timeout, tryClose);
  TTerminationSignals signals_([&tryClose](int) { tryClose(); });

  TDialogPrompts prompts;
  int rc = 0;
  {
    TMainForm form(&prompts);
    app.SetExceptionHandler([&form](const QString& message) { form.AppException(message); });
    form.show();
    window = &form;
    if (signalled) QTimer::singleShot(0, &form, tryClose);
    rc = app.exec();
    window = nullptr;
    retryClose.stop();
    app.SetExceptionHandler(nullptr);
  }
  return rc;
}
