#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

// A window listing files: the ignored files of a tree fill (with the
// explanatory label shown), the failures of a test, the renames of a
// cleaning. Shown modally and destroyed by its caller.
class TfrmReport : public QDialog {
  Q_OBJECT
 public:
  TfrmReport(QWidget* Owner, const QStringList& Lst);

  QLabel* Label1 = nullptr;          // hidden unless the caller shows it
  QPlainTextEdit* Memo1 = nullptr;   // read-only, no wrapping
};
