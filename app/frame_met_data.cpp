/*
 * Builds a form of labelled line edits, a comment box and a page table. Load binds a TCbzMetaData,
 * fills six edits and the page table from it, and then clears its modified flag. Six textChanged
 * handlers write those edits back through the metadata's setters, guarded by FLoading so that
 * Load's own filling is not taken as an edit. GetModified then reports the metadata's own flag.
 * The country, issue, format, printing and condition edits and the comment box are neither filled
 * nor written here.
 */
#include "app/frame_met_data.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "foundation/cbz_meta_data.h"

TFrameMetData::TFrameMetData(QWidget* Owner) : QWidget(Owner) {
  setObjectName(QStringLiteral("FrameMetData"));
  auto* form = new QFormLayout(this);
  // Names each edit and adds it as a labelled row of the form.
  auto addEdit = [&](const char* name, const QString& caption) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    form->addRow(caption, e);
    return e;
  };
  edtPublisher = addEdit("edtPublisher", QStringLiteral("Publisher :"));
  edtCountry = addEdit("edtCountry", QStringLiteral("Country :"));
  edtTitle = addEdit("edtTitle", QStringLiteral("Series Title :"));
  edtYear = addEdit("edtYear", QStringLiteral("Series Year :"));
  edtVolume = addEdit("edtVolume", QStringLiteral("Volume number :"));
  edtIssue = addEdit("edtIssue", QStringLiteral("Issue number :"));
  edtLanguage = addEdit("edtLanguage", QStringLiteral("Language :"));
  edtFormat = addEdit("edtFormat", QStringLiteral("Format :"));
  edtEdition = addEdit("edtEdition", QStringLiteral("Edition :"));
  edtPrinting = addEdit("edtPrinting", QStringLiteral("Printing :"));
  edtCondition = addEdit("edtCondition", QStringLiteral("Condition :"));
  memComment = new QPlainTextEdit(this);
  memComment->setObjectName(QStringLiteral("memComment"));
  form->addRow(QStringLiteral("Comment :"), memComment);
  lvPages = new QTreeWidget(this);
  lvPages->setObjectName(QStringLiteral("lvPages"));
  lvPages->setRootIsDecorated(false);
  lvPages->setHeaderLabels({QStringLiteral("ImageN°"), QStringLiteral("Size"), QStringLiteral("Width"),
                            QStringLiteral("Height"), QStringLiteral("Type")});
  form->addRow(QStringLiteral("Pages :"), lvPages);

  // Each handler writes only its own field: edition to the editor, title to the series, volume to
  // the number.
  connect(edtEdition, &QLineEdit::textChanged, this, [this] { edtEditionChange(); });
  connect(edtLanguage, &QLineEdit::textChanged, this, [this] { edtLanguageChange(); });
  connect(edtPublisher, &QLineEdit::textChanged, this, [this] { edtPublisherChange(); });
  connect(edtTitle, &QLineEdit::textChanged, this, [this] { edtTitleChange(); });
  connect(edtVolume, &QLineEdit::textChanged, this, [this] { edtVolumeChange(); });
  connect(edtYear, &QLineEdit::textChanged, this, [this] { edtYearChange(); });
}

void TFrameMetData::Load(TCbzMetaData* Mt) {
  // Stored before the null check, so Load(nullptr) unbinds the frame: the handlers and GetModified
  // then see no metadata, while the boxes keep the last book's text.
  FMt = Mt;
  if (!FMt) return;
  // setText emits textChanged, which would otherwise write every value straight back into the
  // metadata.
  FLoading = true;
  edtEdition->setText(FMt->GetEditor());
  edtLanguage->setText(FMt->GetLanguageISO());
  edtPublisher->setText(FMt->GetPublisher());
  edtTitle->setText(FMt->GetSeries());
  edtVolume->setText(FMt->GetNumber());
  edtYear->setText(FMt->GetYear());
  // Cleared first so the table lists only this book's pages.
  lvPages->clear();
  for (const TCbzMetaDataPage& page : FMt->Pages()) {
    auto* item = new QTreeWidgetItem(lvPages);
    // Columns in header order: number, size, width, height, type.
    item->setText(0, QString::number(page.ImageNb));
    item->setText(1, QString::number(page.ImageSize));
    item->setText(2, QString::number(page.ImageWidth));
    item->setText(3, QString::number(page.ImageHeight));
    item->setText(4, page.ImageType);
  }
  FLoading = false;
  // Filling the boxes is not a change of the metadata.
  FMt->ResetModified();
}

// False when no metadata is bound.
bool TFrameMetData::GetModified() const { return FMt && FMt->Modified(); }

void TFrameMetData::edtEditionChange() {
  if (FMt && !FLoading) FMt->SetEditor(edtEdition->text());
}
void TFrameMetData::edtLanguageChange() {
  if (FMt && !FLoading) FMt->SetLanguageISO(edtLanguage->text());
}
void TFrameMetData::edtPublisherChange() {
  if (FMt && !FLoading) FMt->SetPublisher(edtPublisher->text());
}
void TFrameMetData::edtTitleChange() {
  if (FMt && !FLoading) FMt->SetSeries(edtTitle->text());
}
void TFrameMetData::edtVolumeChange() {
  if (FMt && !FLoading) FMt->SetNumber(edtVolume->text());
}
void TFrameMetData::edtYearChange() {
  if (FMt && !FLoading) FMt->SetYear(edtYear->text());
}
