#pragma once

// Finding an open form (a top-level window of the application) by its class.
// Main thread only.

#include <QMetaObject>

class QWidget;

// The first open form that is of FormClass or of a class derived from it;
// null when there is none. Forms count from their creation to their
// destruction, shown or hidden. The order is that of the application's list
// of top-level windows (the order in which their windows were made); forms
// whose window is not made yet (never shown) come after those.
QWidget* FindOpenForm(const QMetaObject& FormClass);

// The same for a form class known at compile time.
template <class TForm>
TForm* FindOpenForm() {
  return static_cast<TForm*>(FindOpenForm(TForm::staticMetaObject));
}
