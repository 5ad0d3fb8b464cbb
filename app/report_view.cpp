/*
 * Builds the hidden results panel: a read-only text box whose custom context menu offers Clear and
 * Copy over the whole text. Add appends one line; the menu's actions are enabled just before each
 * popup.
 */
#include "app/report_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TReportView::TReportView(QWidget* Parent)
    : QWidget(Parent),
      MemoReport(new QPlainTextEdit(this)),
      PopupMenuReport(new QMenu(this)),
      Clear1(new QAction(QStringLiteral("Clear"), this)),
      Copy1(new QAction(QStringLiteral("Copy to clipboard"), this)) {
  setObjectName(QStringLiteral("pnlReport"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  MemoReport->setObjectName(QStringLiteral("MemoReport"));
  MemoReport->setReadOnly(true);
  // A custom policy lets the panel's own menu replace the text box's standard one.
  MemoReport->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(MemoReport);

  PopupMenuReport->setObjectName(QStringLiteral("PopupMenuReport"));
  Clear1->setObjectName(QStringLiteral("Clear1"));
  Copy1->setObjectName(QStringLiteral("Copy1"));
  connect(Clear1, &QAction::triggered, this, [this] { MemoReport->clear(); });
  // Copies the whole text, not just the selection.
  connect(Copy1, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(MemoReport->toPlainText()); });
  PopupMenuReport->addAction(Clear1);
  PopupMenuReport->addAction(Copy1);
  connect(MemoReport, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The actions' state is set before the menu shows, so an empty report offers nothing.
    PopupMenuReportPopup();
    // The position arrives in viewport coordinates and is mapped to the screen.
    PopupMenuReport->popup(MemoReport->viewport()->mapToGlobal(pos));
  });
  setVisible(false);
}

void TReportView::Add(const QString& Line) { MemoReport->appendPlainText(Line); }

void TReportView::Clear() { MemoReport->clear(); }

void TReportView::PopupMenuReportPopup() {
  const bool any = !MemoReport->document()->isEmpty();
  Clear1->setEnabled(any);
  Copy1->setEnabled(any);
}
