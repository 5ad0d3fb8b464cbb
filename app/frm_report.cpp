/*
 * Builds the report dialog: a hidden, word-wrapped label above a read-only, non-wrapping text box
 * with both scrollbars always shown. The box holds Lst, one entry per line.
 */
#include "app/frm_report.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmReport::TfrmReport(QWidget* Owner, const QStringList& Lst)
    : QDialog(Owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmReport"));
  setWindowTitle(QStringLiteral("Report"));
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(
      QStringLiteral("The following files were ingnored, probably because they are of invalid format or corrupted."),
      this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label1->setVisible(false);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Joined with newlines, e.g. two file names give two lines; an empty list gives an empty box.
  Memo1->setPlainText(Lst.join(QLatin1Char('\n')));
  layout->addWidget(Label1);
  layout->addWidget(Memo1, 1);
  resize(757, 444);
}
