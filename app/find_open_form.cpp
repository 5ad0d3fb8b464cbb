#include "app/find_open_form.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

QWidget* FindOpenForm(const QMetaObject& FormClass) {
  // QApplication::topLevelWidgets() is a set without order; the windows of
  // QGuiApplication::topLevelWindows() are listed as they were made.
  const QWidgetList forms = QApplication::topLevelWidgets();
  const auto isOfClass = [&](const QWidget* form) { return form->metaObject()->inherits(&FormClass); };
  for (QWindow* window : QGuiApplication::topLevelWindows())
    for (QWidget* form : forms)
      if (form->windowHandle() == window && isOfClass(form)) return form;
  for (QWidget* form : forms)
    if (!form->windowHandle() && isOfClass(form)) return form;
  return nullptr;
}
