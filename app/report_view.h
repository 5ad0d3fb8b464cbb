#pragma once

// The results panel under the page view: one line per finished or failed
// book, with a context menu to clear the lines or copy them.

#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QPlainTextEdit;

class TReportView : public QWidget {
 public:
  explicit TReportView(QWidget* Parent);

  void Add(const QString& Line);
  void Clear();

 private:
  // Clear and Copy are enabled only when there are lines.
  void PopupMenuReportPopup();

  QPlainTextEdit* MemoReport;
  QMenu* PopupMenuReport;
  QAction* Clear1;
  QAction* Copy1;
};
