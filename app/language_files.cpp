#include "app/language_files.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include "foundation/app_folders.h"
#include "foundation/xml_doc.h"

QString LanguageFileName(const QString& ClassName, const QString& Abbrev) {
  const QString name = ClassName + QLatin1Char('.') + Abbrev + QStringLiteral(".xml");
  const QString user = ConfigFolder() + QLatin1Char('/') + name;
  if (QFileInfo(user).isFile()) return user;
  // The install layout: <prefix>/bin/stripvault and <prefix>/share/stripvault/.
  const QString shared =
      QDir::cleanPath(ProgramFolder() + QStringLiteral("/../share/stripvault/") + name);
  if (QFileInfo(shared).isFile()) return shared;
  return user;
}

void ApplyLanguageFile(QWidget* Form, const QString& FileName) {
  if (!QFileInfo(FileName).isFile()) return;
  IXMLDoc doc = CreateXMLDoc();
  doc->LoadFromFile(FileName);
  IXMLElement root = doc->GetDocumentElement();
  if (!root) return;
  for (const IXMLElement& child : root->Children()) {
    if (child->TokenType() != rtOpenElement) continue;
    const QString name = child->GetTagName();
    const QString text = child->GetAttribute(QStringLiteral("Value"));
    // Labels, buttons, actions and menu items are retitled; anything else
    // of that name (a panel, a list) is left alone. A button takes the
    // width of its new text.
    if (auto* button = Form->findChild<QAbstractButton*>(name)) {
      button->setText(text);
      button->setFixedWidth(QFontMetrics(button->font()).horizontalAdvance(text) + 16);
    } else if (auto* label = Form->findChild<QLabel*>(name)) {
      label->setText(text);
    } else if (auto* action = Form->findChild<QAction*>(name)) {
      action->setText(text);
    }
  }
}
