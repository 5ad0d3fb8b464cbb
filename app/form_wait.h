#pragma once

#include <QDialog>

class QLabel;

// The small borderless box shown while the program stops its threads.
// Created without owner by the main window at the start of closing and
// destroyed with the window.
class TFormWait : public QDialog {
  Q_OBJECT
 public:
  explicit TFormWait(QWidget* Parent = nullptr);
  // Places the box in the middle of Window (the main window), as a form
  // centred on the main form is.
  void CentreOn(const QWidget* Window);
  QLabel* Panel1 = nullptr;  // the message, in a sunken frame

 private:
  void FormCreate();
};
