/*
 * Builds the wait box: borderless, always on top and non-modal, with one sunken label holding a
 * centred message, filling the box at a fixed 360 by 41 pixels. FormCreate sets the message, and
 * CentreOn moves the box over another window.
 */
#include "app/form_wait.h"

#include <QLabel>
#include <QVBoxLayout>

#include "foundation/ui_strings.h"

TFormWait::TFormWait(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FormWait"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  Panel1 = new QLabel(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setAlignment(Qt::AlignCenter);
  layout->addWidget(Panel1);
  setFixedSize(360, 41);
  FormCreate();
}

void TFormWait::FormCreate() { Panel1->setText(SStoppingWorkers); }

void TFormWait::CentreOn(const QWidget* Window) {
  if (!Window) return;
  const QRect outer = Window->frameGeometry();
  // Centres the box on the window's frame, e.g. a frame at x 100 and 800 wide gives x = 100 + (800
  // - 360) / 2 = 320.
  move(outer.x() + (outer.width() - width()) / 2, outer.y() + (outer.height() - height()) / 2);
}
