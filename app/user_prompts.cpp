#include "app/user_prompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

bool TDialogPrompts::SelectFolder(QWidget* Parent, const QString& Title, QString& Folder) {
  const QString chosen = QFileDialog::getExistingDirectory(Parent, Title, Folder, QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return false;
  Folder = chosen;
  return true;
}

bool TDialogPrompts::AskYesNo(QWidget* Parent, const QString& Text) {
  return QMessageBox::question(Parent, QApplication::applicationName(), Text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void TDialogPrompts::ShowInfo(QWidget* Parent, const QString& Text) {
  QMessageBox::information(Parent, QApplication::applicationName(), Text, QMessageBox::Ok);
}

bool TDialogPrompts::InputQuery(QWidget* Parent, const QString& Caption, const QString& Prompt, QString& Value) {
  bool ok = false;
  const QString answer = QInputDialog::getText(Parent, Caption, Prompt, QLineEdit::Normal, Value, &ok);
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

QString QtFileFilter(const QString& PipeFilter) {
  const QStringList parts = PipeFilter.split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString masks = parts[i + 1];
    masks.replace(QLatin1Char(';'), QLatin1Char(' '));
    out << QStringLiteral("%1 (%2)").arg(parts[i], masks);
  }
  return out.join(QStringLiteral(";;"));
}
