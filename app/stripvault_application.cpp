/*
 * Wraps each event delivery in a try block so an exception from a handler reaches FHandler as a
 * message.
 */
#include "app/stripvault_application.h"

#include <exception>

TStripvaultApplication::TStripvaultApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TStripvaultApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    if (FHandler) FHandler(QString::fromUtf8(e.what()));
  } catch (...) {
    if (FHandler) FHandler(QStringLiteral("Unknown error"));
  }
  // An event whose handler threw counts as not handled; with no handler set, the exception is
  // dropped without a message.
  return false;
}
