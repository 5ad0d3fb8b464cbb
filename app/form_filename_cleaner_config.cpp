/*
 * Builds the filename cleaner's options dialog: four checkboxes, a retitled label, and a keyword
 * list with add and remove buttons. FormCreate then loads captions from a language file and loads
 * the rules from the user's file, else the shipped one, into the widgets. OK writes a fresh rules
 * document from the widgets to the user's file and then accepts. Components are found by object
 * name, so the names given in the constructor must match kCaptioned for language files to retitle
 * them.
 */
#include "app/form_filename_cleaner_config.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/language_files.h"
#include "app/user_prompts.h"
#include "foundation/ui_strings.h"
#include "foundation/xml_doc.h"

namespace {
// The components a language file of this dialog retitles, in this order.
const char* const kCaptioned[] = {"cbRmDots", "cbRmDashes", "cbRmUnderscores", "cbRmParenthesis", "lblKeywords"};

// Both files live in the settings folder, which a fresh account does not
// have until something is first written there.
void SaveMakingFolder(const IXMLDoc& Doc, const QString& FileName) {
  // mkpath also succeeds when the folder already exists; its result is not checked, so the save
  // below is what reports a folder that could not be made.
  QDir().mkpath(QFileInfo(FileName).absolutePath());
  Doc->SaveToFile(FileName);
}
}  // namespace

TFormFilenameCleanerConfig::TFormFilenameCleanerConfig(QWidget* Owner, const QString& RulesFile,
                                                       IUserPrompts* Prompts, const QString& ShippedRulesFile)
    : QDialog(Owner), FRulesFile(RulesFile), FShippedRulesFile(ShippedRulesFile), FPrompts(Prompts) {
  setObjectName(QStringLiteral("FormFilenameCleanerConfig"));
  setWindowTitle(QStringLiteral("Filename Cleaner Options"));
  auto* layout = new QVBoxLayout(this);
  // Each box gets its object name so that SetCaption can find it through findChild when a language
  // file retitles it.
  auto box = [&](const char* name, const QString& caption) {
    auto* c = new QCheckBox(caption, this);
    c->setObjectName(QLatin1String(name));
    layout->addWidget(c);
    return c;
  };
  cbRmDots = box("cbRmDots", QStringLiteral("Remove Dots (.)"));
  cbRmDashes = box("cbRmDashes", QStringLiteral("Remove Dashes (-)"));
  cbRmUnderscores = box("cbRmUnderscores", QStringLiteral("Remove Underscores (_)"));
  cbRmParenthesis =
      box("cbRmParenthesis", QStringLiteral("Remove text in Parenthesis  and brackets ((...), [...])"));
  lblKeywords = new QLabel(QStringLiteral("Remove the following words :"), this);
  lblKeywords->setObjectName(QStringLiteral("lblKeywords"));
  layout->addWidget(lblKeywords);

  auto* listRow = new QHBoxLayout;
  lbKeywords = new QListWidget(this);
  lbKeywords->setObjectName(QStringLiteral("lbKeywords"));
  listRow->addWidget(lbKeywords, 1);
  auto* side = new QVBoxLayout;
  btnAdd = new QToolButton(this);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnAdd->setText(QStringLiteral("+"));
  btnRemove = new QToolButton(this);
  btnRemove->setObjectName(QStringLiteral("btnRemove"));
  btnRemove->setText(QStringLiteral("-"));
  // Remove stays disabled until a list item is clicked (lbKeywordsClick).
  btnRemove->setEnabled(false);
  side->addWidget(btnAdd);
  side->addWidget(btnRemove);
  side->addStretch(1);
  listRow->addLayout(side);
  layout->addLayout(listRow, 1);

  auto* buttons = new QHBoxLayout;
  btnSaveStrings = new QPushButton(QStringLiteral("Save Strings"), this);
  btnSaveStrings->setObjectName(QStringLiteral("btnSaveStrings"));
  btnSaveStrings->setVisible(false);
  btnOk = new QPushButton(QStringLiteral("&Ok"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnSaveStrings);
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  connect(btnAdd, &QToolButton::clicked, this, [this] { btnAddClick(); });
  connect(btnRemove, &QToolButton::clicked, this, [this] { btnRemoveClick(); });
  connect(lbKeywords, &QListWidget::itemClicked, this, [this] { lbKeywordsClick(); });
  // The rules are written before accept(), so the dialog closes only after btnOkClick has
  // returned.
  connect(btnOk, &QPushButton::clicked, this, [this] {
    btnOkClick();
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnSaveStrings, &QPushButton::clicked, this, [this] { btnSaveStringsClick(); });
  resize(420, 360);
  FormCreate();
}

void TFormFilenameCleanerConfig::SetCaption(const QString& Name, const QString& Text) {
  // Checkboxes are QAbstractButtons and are tried first, then labels; a name that matches neither
  // is ignored.
  if (auto* b = findChild<QAbstractButton*>(Name)) b->setText(Text);
  else if (auto* l = findChild<QLabel*>(Name)) l->setText(Text);
}

QString TFormFilenameCleanerConfig::Caption(const QString& Name) const {
  if (auto* b = findChild<QAbstractButton*>(Name)) return b->text();
  if (auto* l = findChild<QLabel*>(Name)) return l->text();
  return QString();
}

void TFormFilenameCleanerConfig::FormCreate() {
  setWindowTitle(SCleaningOptions);
  // The file name is built from the class name and the current language abbreviation; a missing
  // file leaves the built-in English captions.
  FLngFile = LanguageFileName(QStringLiteral("TFormFilenameCleanerConfig"), SLanguageAbbrev);
  LoadLanguageFile(FLngFile);

  // The rules the cleaner uses: the user's, else the shipped ones, so that
  // OK without a change keeps them.
  IXMLDoc doc = CreateXMLDoc();
  // The user's file wins; when neither file exists the document stays empty and every option below
  // takes its fallback.
  if (QFileInfo(FRulesFile).isFile())
    doc->LoadFromFile(FRulesFile);
  else if (!FShippedRulesFile.isEmpty() && QFileInfo(FShippedRulesFile).isFile())
    doc->LoadFromFile(FShippedRulesFile);
  IXMLElement root = doc->GetDocumentElement();
  // With no file loaded, a new XmlDoc root is made so the Config lookup below has somewhere to
  // look.
  if (!root) root = doc->CreateNewDocumentElement(QStringLiteral("XmlDoc"));
  IXMLElement config = root->GetNode(QStringLiteral("Config"), true);
  // Each option is read with true as its fallback value.
  cbRmDots->setChecked(config->GetAttributeBool(QStringLiteral("RemoveDots"), true));
  cbRmDashes->setChecked(config->GetAttributeBool(QStringLiteral("RemoveDashes"), true));
  // One attribute stands for both boxes: the file keeps the parentheses box
  // (written last), and both boxes show it.
  cbRmUnderscores->setChecked(config->GetAttributeBool(QStringLiteral("Value"), true));
  cbRmParenthesis->setChecked(config->GetAttributeBool(QStringLiteral("Value"), true));
  IXMLElement keywords = config->GetNode(QStringLiteral("Keywords"), true);
  for (const IXMLElement& child : keywords->Children()) {
    // Only element children become keywords; any other token among the Keywords children is
    // skipped.
    if (child->TokenType() != TXmlReaderToken::rtOpenElement) continue;
    lbKeywords->addItem(child->GetText());
  }
}

void TFormFilenameCleanerConfig::LoadLanguageFile(const QString& FileName) {
  if (!QFileInfo(FileName).isFile()) return;
  IXMLDoc doc = CreateXMLDoc();
  doc->LoadFromFile(FileName);
  IXMLElement root = doc->GetDocumentElement();
  if (!root) return;
  // Each of the five captioned components takes its caption from the Value attribute of the root
  // child that carries its name.
  for (const char* name : kCaptioned) {
    IXMLElement node = root->GetNode(QLatin1String(name), true);
    SetCaption(QLatin1String(name), node->GetAttribute(QStringLiteral("Value")));
  }
}

void TFormFilenameCleanerConfig::btnAddClick() {
  QString word;
  // Cancelling the prompt adds nothing; a confirmed word is added as typed, with no check for
  // empty or duplicate text.
  if (FPrompts && FPrompts->InputQuery(this, SWordToRemoveCaption, SWordToRemovePrompt, word))
    lbKeywords->addItem(word);
}

// currentRow is -1 when nothing is selected, which keeps Remove disabled.
void TFormFilenameCleanerConfig::lbKeywordsClick() { btnRemove->setEnabled(lbKeywords->currentRow() >= 0); }

void TFormFilenameCleanerConfig::btnRemoveClick() {
  const int row = lbKeywords->currentRow();
  // takeItem only detaches the item from the list, so the delete is what frees it.
  if (row >= 0) delete lbKeywords->takeItem(row);
  // Disabled again until another item is clicked, even though the list may now have a new current
  // row.
  btnRemove->setEnabled(false);
}

void TFormFilenameCleanerConfig::btnOkClick() {
  // A new document is built from the widgets rather than editing the loaded one, so nothing else
  // from the old file is carried over.
  IXMLDoc doc = CreateXMLDoc();
  IXMLElement root = doc->CreateNewDocumentElement(QStringLiteral("XmlDoc"));
  IXMLElement config = root->AddChildNode(QStringLiteral("Config"));
  config->SetAttributeBool(QStringLiteral("RemoveDots"), cbRmDots->isChecked());
  config->SetAttributeBool(QStringLiteral("RemoveDashes"), cbRmDashes->isChecked());
  config->SetAttributeBool(QStringLiteral("Value"), cbRmUnderscores->isChecked());
  config->SetAttributeBool(QStringLiteral("Value"), cbRmParenthesis->isChecked());
  IXMLElement keywords = config->AddChildNode(QStringLiteral("Keywords"));
  // One Keyword element per list row, in list order, with the word as its text.
  for (int i = 0; i < lbKeywords->count(); ++i)
    keywords->AddChildNode(QStringLiteral("Keyword"))->SetText(lbKeywords->item(i)->text());
  // Always written to the user's file, even when the rules came from the shipped file, so from
  // then on the user's file is the one read.
  SaveMakingFolder(doc, FRulesFile);
}

void TFormFilenameCleanerConfig::btnSaveStringsClick() {
  IXMLDoc doc = CreateXMLDoc();
  // Starts from the existing language file when there is one, else from a new document with an
  // XmlDoc root.
  if (QFileInfo(FLngFile).isFile()) doc->LoadFromFile(FLngFile);
  IXMLElement root = doc->GetDocumentElement();
  if (!root) root = doc->CreateNewDocumentElement(QStringLiteral("XmlDoc"));
  for (const char* name : kCaptioned) {
    IXMLElement node = root->GetNode(QLatin1String(name), true);
    SetCaption(QLatin1String(name), node->GetAttribute(QStringLiteral("Value")));
  }
  SaveMakingFolder(doc, FLngFile);
}
