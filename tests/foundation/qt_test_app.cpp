/*
 * Gives tests one QCoreApplication for the whole process, and helpers that run its events in 5 ms
 * slices with 1 ms pauses, either until a condition holds or for a fixed time.
 */
#include "foundation/qt_test_app.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

void EnsureCoreApplication() {
  if (QCoreApplication::instance()) return;
  // Static, because QCoreApplication keeps the argc and argv it was given for its whole life.
  static int argc = 1;
  static char name[] = "foundation_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

void PumpFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}
