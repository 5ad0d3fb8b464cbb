/*
 * Implements the prompts with Qt's standard modal dialogs, each returning only once the user
 * answers. On cancel, the caller's in-out value is left untouched. It also builds the message
 * boxes these prompts show, widened to fit their title, and turns pipe-separated filters into the
 * form QFileDialog takes.
 */
#include "app/user_prompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStringList>
#include <QUrl>

bool TDialogPrompts::SelectFolder(QWidget* Parent, const QString& Title, QString& Folder) {
  const QString chosen = QFileDialog::getExistingDirectory(Parent, Title, Folder, QFileDialog::ShowDirsOnly);
  // An empty result means cancel, so Folder keeps the starting folder it came in with.
  if (chosen.isEmpty()) return false;
  Folder = chosen;
  return true;
}

bool TDialogPrompts::AskYesNo(QWidget* Parent, const QString& Text) {
  const auto box = NewMessageBox(Parent, QMessageBox::Question, Text, QMessageBox::Yes | QMessageBox::No);
  // No is the default, so pressing Enter declines.
  box->setDefaultButton(QMessageBox::No);
  return box->exec() == QMessageBox::Yes;
}

void TDialogPrompts::ShowInfo(QWidget* Parent, const QString& Text) {
  NewMessageBox(Parent, QMessageBox::Information, Text, QMessageBox::Ok)->exec();
}

bool TDialogPrompts::InputQuery(QWidget* Parent, const QString& Caption, const QString& Prompt, QString& Value) {
  bool ok = false;
  const QString answer = QInputDialog::getText(Parent, Caption, Prompt, QLineEdit::Normal, Value, &ok);
  // Cancel returns false and leaves Value holding the proposed answer; an accepted empty text
  // comes back as an empty Value.
  if (!ok) return false;
  Value = answer;
  return true;
}

QString TDialogPrompts::OpenFileName(QWidget* Parent, const QString& Filter) {
  return QFileDialog::getOpenFileName(Parent, QString(), QString(), QtFileFilter(Filter));
}

QStringList TDialogPrompts::OpenFileNames(QWidget* Parent, const QString& Filter) {
  return QFileDialog::getOpenFileNames(Parent, QString(), QString(), QtFileFilter(Filter));
}

int TDialogPrompts::ExecDialog(QDialog* Dialog) { return Dialog->exec(); }

void TDialogPrompts::OpenUrl(const QUrl& Url) { QDesktopServices::openUrl(Url); }

std::unique_ptr<QMessageBox> NewMessageBox(QWidget* Parent, QMessageBox::Icon Icon, const QString& Text,
                                           QMessageBox::StandardButtons Buttons) {
  // Room on a title bar for the window's icon and its three buttons.
  constexpr int kTitleBarExtra = 160;
  // The box is returned unshown; the caller runs exec and owns it through the unique_ptr.
  auto box = std::make_unique<QMessageBox>(Icon, QApplication::applicationName(), Text, Buttons, Parent);
  // The box sets its own fixed size from its layout's minimum width: a
  // spacer across the bottom row of that layout carries the title's width.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    // Example: a title 200 pixels wide gives a spacer 360 pixels wide, spanning every column of a
    // new last row.
    const int width = box->fontMetrics().horizontalAdvance(box->windowTitle()) + kTitleBarExtra;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  return box;
}

QString QtFileFilter(const QString& PipeFilter) {
  const QStringList parts = PipeFilter.split(QLatin1Char('|'));
  QStringList out;
  // Parts come in name and mask pairs, and a trailing name without masks is dropped. Example:
  // "Images|*.png;*.jpg" gives "Images (*.png *.jpg)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString masks = parts[i + 1];
    masks.replace(QLatin1Char(';'), QLatin1Char(' '));
    out << QStringLiteral("%1 (%2)").arg(parts[i], masks);
  }
  return out.join(QStringLiteral(";;"));
}
