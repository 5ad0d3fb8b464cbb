// Stripvault: the desktop comic-book archive manager.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "version_info.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Stripvault");
  QApplication::setApplicationVersion(SV_VERSION_STRING);

  QMainWindow window;
  window.setWindowTitle("Stripvault");
  auto* label = new QLabel(QStringLiteral("Stripvault %1").arg(SV_VERSION_STRING), &window);
  label->setAlignment(Qt::AlignCenter);
  window.setCentralWidget(label);
  window.resize(1024, 768);
  window.show();
  return app.exec();
}
