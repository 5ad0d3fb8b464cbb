#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "foundation/xml_doc.h"

class QIODevice;

// One page description of a book's metadata.
struct TCbzMetaDataPage {
  int32_t ImageNb = 0;  // the entry's 0-based position, kept by the list
  int32_t ImageSize = 0;
  int32_t ImageWidth = 0;
  int32_t ImageHeight = 0;
  QString ImageType;
};

// Ordered page descriptions; Add, Insert and Delete keep every ImageNb equal
// to its position. Insert and Delete throw EXmlListError for an index out of
// range and leave the list unchanged.
class TCbzMetaDataPages {
 public:
  int Add(TCbzMetaDataPage aPage);
  void Insert(int aIndex, TCbzMetaDataPage aPage);
  void Delete(int aIndex);
  void Clear() { FItems.clear(); }
  int Count() const { return int(FItems.size()); }
  const TCbzMetaDataPage& operator[](int aIndex) const { return FItems.at(size_t(aIndex)); }
  TCbzMetaDataPage& operator[](int aIndex) { return FItems.at(size_t(aIndex)); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  std::vector<TCbzMetaDataPage> FItems;
};

// The metadata entry of a CBZ book (series, number, year, publisher, editor,
// language, page list) over one XML document whose document element holds
// one child element per field, "PageCount" and "Pages" with one "Page" per
// page.
//
// A document that fails to load is reported (Load returns false and
// LoadError tells why) and is never written back: Save throws EXmlError
// until a later Load succeeds, so that damaged or unreadable metadata in a
// book is not replaced by an empty document. Owned by one thread.
class TCbzMetaData {
 public:
  TCbzMetaData();

  // Reads the stream from its start and frees it. Never throws: a stream
  // that holds no well-formed XML leaves the object empty and returns false.
  // The page list is replaced, not appended to.
  bool Load(std::unique_ptr<QIODevice> aStream);
  // Writes the document (declaration, full layout, BOM) at the stream's
  // position and sets the stream back to its start. Throws EXmlError.
  void Save(QIODevice& aStream);

  QString GetSeries() { return GetField(QStringLiteral("Series")); }
  QString GetNumber() { return GetField(QStringLiteral("Number")); }
  QString GetYear() { return GetField(QStringLiteral("Year")); }
  QString GetPublisher() { return GetField(QStringLiteral("Publisher")); }
  QString GetEditor() { return GetField(QStringLiteral("Editor")); }
  QString GetLanguageISO() { return GetField(QStringLiteral("LanguageISO")); }
  void SetSeries(const QString& aValue) { SetField(QStringLiteral("Series"), aValue); }
  void SetNumber(const QString& aValue) { SetField(QStringLiteral("Number"), aValue); }
  void SetYear(const QString& aValue) { SetField(QStringLiteral("Year"), aValue); }
  void SetPublisher(const QString& aValue) { SetField(QStringLiteral("Publisher"), aValue); }
  void SetEditor(const QString& aValue) { SetField(QStringLiteral("Editor"), aValue); }
  void SetLanguageISO(const QString& aValue) { SetField(QStringLiteral("LanguageISO"), aValue); }

  bool Modified() const { return FModified; }
  void ResetModified() { FModified = false; }
  const QString& LoadError() const { return FLoadError; }  // empty after a good load

  // Appends the pages of the document to the list.
  void ReadPages();
  // Writes the list into the document ("PageCount", "Pages").
  void WritePages();

  TCbzMetaDataPages& Pages() { return FPages; }
  const IXMLDoc& Xml() const { return FXml; }

 private:
  QString GetField(const QString& aElement);
  void SetField(const QString& aElement, const QString& aValue);

  IXMLDoc FXml;  // made at construction, never empty
  bool FModified = false;
  QString FLoadError;
  TCbzMetaDataPages FPages;
};
