#pragma once

#include <string>

#include "pdf/objects/vn_object.h"

class TvnPDCatalog;
class TvnPDDictionary;
class TvnPDDocument;

// The XMP schema a custom document property belongs to.
enum class TvnPDCustomInfoSchema { scAdobePDF, scBasic, scDublinCore, scJobTicket, scRightsManagement, scPagedText };

// The document information (the trailer's Info dictionary): eight standard
// entries read on first request and cached. Reading never changes the file:
// a file without Info answers empty texts, and the dictionary is made by
// the first setter. Belongs to the document and lives no longer than its
// base document. One thread at a time.
class TvnPDDocInfo : public TvnObject {
 public:
  TvnPDDocInfo(TvnPDDocument* AParentDoc, TvnPDCatalog* ACatalog);

  std::string GetAuthor() { return Text("Author", FAuthor); }
  std::string GetCreator() { return Text("Creator", FCreator); }
  std::string GetProducer() { return Text("Producer", FProducer); }
  std::string GetSubject() { return Text("Subject", FSubject); }
  std::string GetTitle() { return Text("Title", FTitle); }
  std::string GetKeyword() { return Text("Keywords", FKeyword); }
  // "day/month/year" directly followed by "hour:minute:second", without
  // leading zeros (5 March 2019, 14:07:09 gives "5/3/201914:7:9").
  std::string GetCreateDate() { return Date("CreationDate", FCreateDate); }
  std::string GetModeDate() { return Date("ModDate", FModDate); }

  // Setters write a hexadecimal string (Producer: a literal one); the
  // values already cached stay as they were read.
  void SetAuthor(const std::string& Value) { Write("Author", Value, true); }
  void SetCreator(const std::string& Value) { Write("Creator", Value, true); }
  void SetProducer(const std::string& Value) { Write("Producer", Value, false); }
  void SetSubject(const std::string& Value) { Write("Subject", Value, true); }
  void SetTitle(const std::string& Value) { Write("Title", Value, true); }
  void SetKeyword(const std::string& Value) { Write("Keywords", Value, true); }
  void SetCreateDate(const std::string& Value) { Write("CreationDate", Value, true); }
  void SetModeDate(const std::string& Value) { Write("ModDate", Value, true); }

  // The standard keys, compared exactly; other keys leave Value as it is
  // (GetInfo) or do nothing (SetDocInfo).
  void GetInfo(const std::string& InfoKey, std::string& Value);
  void SetDocInfo(const std::string& InfoKey, const std::string& Value);
  // Writes the toolkit's producer text into the Info dictionary (making it
  // when the file has none); the save path calls it, a load never does.
  void StampProducer();

  // The document's XMP packet (TvnPDDocument::GetXMPMetadata); empty
  // without one.
  std::string GetXMLMetaData();
  // XMP properties are not edited here (the component's custom property
  // writes the packet): these answer 0 or empty and change nothing.
  int CountXMPMetadataArrayItems(const std::string& Namespace, const std::string& Path) { return 0; }
  std::string GetXMPMetadataArrayItem(const std::string& NameSpaceName, const std::string& Path, int Index) {
    return {};
  }
  void SetXMPMetadataArrayItem(const std::string& NameSpace, const std::string& NamespacePrefix,
                               const std::string& Path, int Index, const std::string& NewValue) {}
  void AddCustomPDMetadata(const std::string& Name, const std::string& Value, TvnPDCustomInfoSchema Schema) {}

  static constexpr const char* kProducerText = "Tessarin Inkwell 4.0";

 private:
  TvnPDDictionary* InfoDict() const;
  std::string Text(const char* AKey, std::string& ACache);
  std::string Date(const char* AKey, std::string& ACache);
  void Write(const char* AKey, const std::string& AValue, bool AHex);

  TvnPDDocument* FParentDoc;  // not owned; outlives this object
  TvnPDCatalog* FCatalog;     // not owned
  std::string FAuthor, FCreateDate, FCreator, FModDate, FProducer, FSubject, FTitle, FKeyword;
};
