// Stripvault: the desktop comic-book archive manager.
#include <memory>

#include "app/main_form.h"
#include "app/stripvault_application.h"
#include "app/user_prompts.h"
#include "version_info.h"

int main(int argc, char* argv[]) {
  TStripvaultApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Stripvault"));
  QApplication::setApplicationVersion(QStringLiteral(SV_VERSION_STRING));
  QApplication::setDesktopFileName(QStringLiteral("stripvault"));

  TDialogPrompts prompts;
  int rc = 0;
  {
    TMainForm form(&prompts);
    app.SetExceptionHandler([&form](const QString& message) { form.AppException(message); });
    form.show();
    rc = app.exec();
    app.SetExceptionHandler(nullptr);
  }
  return rc;
}
