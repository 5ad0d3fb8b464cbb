/*
 * Keeps one progress strip per ProgressID in FStrips and updates it from Report, which looks the
 * strip up or has Strip build it, then sets its label and bar. Start and Stop bound the time in
 * which strips can be made. Stop only empties the hash, because the panels are children of the
 * view. A report with Pos and Max both zero deletes that strip's panel. Whether a strip gets a
 * Cancel button is settled once, when it is built, by asking FCancelFor about the Sender.
 */
#include "app/progress_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ui_strings.h"

TProgressView::TProgressView(QWidget* Parent, TCancelFor CancelFor)
    : QWidget(Parent), FCancelFor(std::move(CancelFor)), FLayout(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("pnlProgress"));
  FLayout->setObjectName(QStringLiteral("FProgressLayout"));
  FLayout->setContentsMargins(0, 0, 0, 2);
  FLayout->setSpacing(1);
}

void TProgressView::Start() {
  // The strip height is fixed here from the window's font plus 2 pixels, so strips built later do
  // not follow font changes.
  FHeight = window()->fontMetrics().height() + 2;
  FAlive = true;
}

void TProgressView::Stop() {
  // Strips are children of the view; only the bookkeeping goes here.
  FAlive = false;
  FStrips.clear();
}

void TProgressView::Report(QObject* Sender, int32_t ProgressID, int32_t Pos, int32_t Max, const QString& Msg) {
  // Removal of an unknown or already removed ID does nothing; after Stop the hash is empty, so
  // every removal is a no-op.
  if (Pos == 0 && Max == 0) {
    auto it = FStrips.find(ProgressID);
    if (it != FStrips.end()) {
      delete it->FPanel;
      FStrips.erase(it);
    }
    return;
  }
  TProgressRec* rec = Strip(ProgressID, Sender);
  // Null before Start and after Stop: the report is dropped and no strip is made.
  if (!rec) return;
  if (rec->FLabel->text() != Msg) {
    rec->FLabel->setText(Msg);
    // repaint paints at once instead of scheduling an update.
    rec->FLabel->repaint();
  }
  if (rec->FProgressBar->maximum() != Max) {
    rec->FProgressBar->setMaximum(Max);
    // A new task of a cancellable reporter gives its button back.
    if (Pos == 0 && Max == 1 && rec->FButton) rec->FButton->setEnabled(true);
  }
  if (rec->FProgressBar->value() != Pos) rec->FProgressBar->setValue(Pos);
  rec->FProgressBar->repaint();
}

TProgressRec* TProgressView::Strip(int32_t ProgressID, QObject* Sender) {
  if (!FAlive) return nullptr;
  auto it = FStrips.find(ProgressID);
  if (it != FStrips.end()) return &it.value();

  QWidget* form = window();
  // Painting of the whole window is held off while the strip is assembled, and turned back on at
  // the end.
  form->setUpdatesEnabled(false);
  TProgressRec rec;
  rec.FPanel = new QWidget(this);
  rec.FPanel->setObjectName(QStringLiteral("pnlProgress%1").arg(ProgressID));
  auto* row = new QHBoxLayout(rec.FPanel);
  row->setContentsMargins(2, 0, 2, 0);
  rec.FLabel = new QLabel(rec.FPanel);
  rec.FLabel->setTextFormat(Qt::PlainText);
  rec.FLabel->setMinimumWidth(1);
  rec.FProgressBar = new QProgressBar(rec.FPanel);
  // The bar takes a quarter of the window's width but never less than 80 pixels: a 600-pixel
  // window gives 150, a 240-pixel one gives 80.
  rec.FProgressBar->setFixedWidth(qMax(80, form->width() / 4));
  rec.FProgressBar->setTextVisible(false);
  rec.FProgressBar->setMinimum(0);
  // With minimum and maximum both 0 the bar shows a busy indicator until Report sets a real
  // maximum.
  rec.FProgressBar->setMaximum(0);
  row->addWidget(rec.FLabel, 1);
  row->addWidget(rec.FProgressBar);
  // A button is made only when FCancelFor is set and returns a non-empty function for this Sender.
  if (std::function<void()> cancel = FCancelFor ? FCancelFor(Sender) : std::function<void()>()) {
    rec.FButton = new QPushButton(SCancel, rec.FPanel);
    rec.FButton->setMinimumWidth(rec.FButton->fontMetrics().horizontalAdvance(SCancel) + 20);
    QPushButton* button = rec.FButton;
    // The button stays disabled until its reporter starts a new task.
    connect(button, &QPushButton::clicked, this, [cancel, button] {
      cancel();
      button->setEnabled(false);
    });
    row->addSpacing(10);
    row->addWidget(rec.FButton);
  }
  rec.FPanel->setFixedHeight(qMax(FHeight, rec.FProgressBar->sizeHint().height()) + 4);
  // The newest strip stands above the others.
  FLayout->insertWidget(0, rec.FPanel);
  form->setUpdatesEnabled(true);
  // The pointer refers into the hash, which a later insert or erase can move, so callers use it at
  // once.
  return &FStrips.insert(ProgressID, rec).value();
}
