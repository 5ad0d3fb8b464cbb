/*
 * Keeps a book's metadata as an XML document plus a list of page descriptions mirrored from its
 * "Pages" element. Load fills the document and rebuilds the list; the field getters and setters
 * use direct children of the document element; Save first writes the list back into the document.
 * A failed load is kept in FLoadError, which blocks Save until a later Load succeeds.
 */
#include "foundation/cbz_meta_data.h"

#include <QIODevice>

#include "foundation/xml_errors.h"

namespace {

EXmlListError IndexError(int aIndex) {
  return EXmlListError(QStringLiteral("List index out of bounds (%1)").arg(aIndex));
}

}  // namespace

int TCbzMetaDataPages::Add(TCbzMetaDataPage aPage) {
  // The caller's ImageNb is overwritten with the new position.
  aPage.ImageNb = int32_t(FItems.size());
  FItems.push_back(std::move(aPage));
  return int(FItems.size()) - 1;
}

void TCbzMetaDataPages::Insert(int aIndex, TCbzMetaDataPage aPage) {
  // An index equal to Count appends.
  if (aIndex < 0 || aIndex > Count()) throw IndexError(aIndex);
  aPage.ImageNb = aIndex;
  FItems.insert(FItems.begin() + aIndex, std::move(aPage));
  // Later pages move up. Example: inserting into a list of 3 at 1 numbers the new page 1 and the
  // old pages 1 and 2 become 2 and 3.
  for (size_t i = size_t(aIndex) + 1; i < FItems.size(); ++i) ++FItems[i].ImageNb;
}

void TCbzMetaDataPages::Delete(int aIndex) {
  if (aIndex < 0 || aIndex >= Count()) throw IndexError(aIndex);
  FItems.erase(FItems.begin() + aIndex);
  // Later pages move down by one, so numbering stays gap-free.
  for (size_t i = size_t(aIndex); i < FItems.size(); ++i) --FItems[i].ImageNb;
}

TCbzMetaData::TCbzMetaData() : FXml(CreateXMLDoc()) {}

QString TCbzMetaData::GetField(const QString& aElement) {
  return FXml->GetDocumentElement()->GetNode(aElement, true)->GetText();
}

void TCbzMetaData::SetField(const QString& aElement, const QString& aValue) {
  FXml->GetDocumentElement()->GetNode(aElement, true)->SetText(aValue);
  // Any write marks the metadata modified, even when the value is unchanged.
  FModified = true;
}

bool TCbzMetaData::Load(std::unique_ptr<QIODevice> aStream) {
  FLoadError.clear();
  try {
    if (!aStream) throw EXmlError(QStringLiteral("No metadata stream"));
    // A stream already open is used as it is; reading always starts from position 0.
    if (!aStream->isOpen() && !aStream->open(QIODevice::ReadOnly))
      throw EXmlError(QStringLiteral("Cannot open the metadata stream. %1").arg(aStream->errorString()));
    aStream->seek(0);
    FXml->LoadFromStream(*aStream);
    // A stream without any element loads as an empty document: that is no
    // metadata either.
    if (FXml->GetIsEmpty()) throw EXmlError(QStringLiteral("Token not found, invalid XML file !"));
  } catch (const EXmlError& e) {
    // The document is cleared so a failure leaves no half-loaded content.
    FXml->Clear();
    FLoadError = e.Message();
  }
  // The stream is freed on both paths.
  aStream.reset();
  FPages.Clear();  // a second load replaces the pages, never duplicates them
  // This also runs after a failure, on the cleared document.
  ReadPages();
  // A load, good or bad, starts unmodified.
  FModified = false;
  return FLoadError.isEmpty();
}

void TCbzMetaData::ReadPages() {
  IXMLElement pages = FXml->GetDocumentElement()->GetNode(QStringLiteral("Pages"), true);
  // Every child of "Pages" counts, whatever its element name; missing attributes read as 0 and any
  // "Image" attribute is ignored, since Add numbers the pages.
  for (const IXMLElement& e : pages->Children()) {
    TCbzMetaDataPage page;
    page.ImageSize = int32_t(e->GetAttributeInt(QStringLiteral("ImageSize"), 0));
    page.ImageWidth = int32_t(e->GetAttributeInt(QStringLiteral("ImageWidth"), 0));
    page.ImageHeight = int32_t(e->GetAttributeInt(QStringLiteral("ImageHeight"), 0));
    page.ImageType = e->GetAttribute(QStringLiteral("Type"));
    FPages.Add(std::move(page));
  }
}

void TCbzMetaData::WritePages() {
  IXMLElement root = FXml->GetDocumentElement();
  // "PageCount" is taken from the list, not from the document.
  root->GetNode(QStringLiteral("PageCount"), true)->SetText(QString::number(FPages.Count()));
  IXMLElement pages = root->GetNode(QStringLiteral("Pages"), true);
  // Old children are removed so the list replaces them rather than adding to them.
  pages->Clear();
  int i = 0;
  for (const TCbzMetaDataPage& p : FPages) {
    IXMLElement page = pages->AddChildNode(QStringLiteral("Page"));
    // "Image" is the page's position in the list.
    page->SetAttributeInt(QStringLiteral("Image"), i++);
    page->SetAttributeInt(QStringLiteral("ImageSize"), p.ImageSize);
    page->SetAttributeInt(QStringLiteral("ImageWidth"), p.ImageWidth);
    page->SetAttributeInt(QStringLiteral("ImageHeight"), p.ImageHeight);
    // "Type" is left out when empty.
    if (!p.ImageType.isEmpty()) page->SetAttribute(QStringLiteral("Type"), p.ImageType);
  }
}

void TCbzMetaData::Save(QIODevice& aStream) {
  if (!FLoadError.isEmpty())
    throw EXmlError(QStringLiteral("The metadata could not be read (%1); it is not written back.").arg(FLoadError));
  WritePages();
  FXml->SaveToStream(aStream, false, QString(), true);
  // Rewound so the caller can read the written document from its start.
  aStream.seek(0);
}
