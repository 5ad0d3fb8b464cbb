#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/objects/vn_object.h"

class TvnPDDocument;

// The document information (the Info dictionary) of a component's
// document. Texts written by a PDF producer as UTF-16BE with the FE FF
// mark read as such, any other bytes as Windows-1252; texts set here are
// stored as hexadecimal strings "FEFF" + four digits per UTF-16 unit.
// Reads go to the dictionary itself, so a read after a set gives the new
// text. The object belongs to the component; once its document is reset or
// replaced (the liveness token gone) it reads empty and writes nothing.
class TvnPDFInfo : public TvnObject {
 public:
  TvnPDFInfo() = default;
  TvnPDFInfo(TvnPDDocument* ADoc, std::shared_ptr<const void> AAlive);

  std::u16string GetTitle() const { return Text("Title"); }
  std::u16string GetAuthor() const { return Text("Author"); }
  std::u16string GetSubject() const { return Text("Subject"); }
  std::u16string GetKeywords() const { return Text("Keywords"); }
  std::u16string GetCreator() const { return Text("Creator"); }
  std::u16string GetProducer() const { return Text("Producer"); }
  void SetTitle(const std::u16string& AValue) { SetText("Title", AValue); }
  void SetAuthor(const std::u16string& AValue) { SetText("Author", AValue); }
  void SetSubject(const std::u16string& AValue) { SetText("Subject", AValue); }
  void SetKeywords(const std::u16string& AValue) { SetText("Keywords", AValue); }
  void SetCreator(const std::u16string& AValue) { SetText("Creator", AValue); }
  // The model's date text ("d/m/yyyyh:m:s"); empty when missing.
  std::string GetCreationDate() const { return DateText("CreationDate"); }
  std::string GetModDate() const { return DateText("ModDate"); }
  // Stores the bytes of AValue unchanged (no check of the date form).
  void SetCreationDate(const std::string& AValue) { SetBytes("CreationDate", AValue); }
  void SetModDate(const std::string& AValue) { SetBytes("ModDate", AValue); }
  // The entry's bytes as stored (hexadecimal form decoded); empty when
  // missing or not a string.
  std::string RawValue(const char* AKey) const;
  // The document's XMP packet; empty without one.
  std::string GetXMLMetaData() const;

 private:
  TvnPDDocument* Doc() const;
  std::u16string Text(const char* AKey) const;
  std::string DateText(const char* AKey) const;
  void SetText(const char* AKey, const std::u16string& AValue);
  void SetBytes(const char* AKey, const std::string& ABytes);

  TvnPDDocument* FPDDoc = nullptr;  // the component's
  std::weak_ptr<const void> FAlive;
};

// Mail settings kept with the component. Nothing sends mail.
class TvnEMailInfo : public TvnObject {
 public:
  ~TvnEMailInfo() override;  // wipes the password
  std::string Host;
  std::string UserID;
  std::string Password;
  std::vector<std::string> Attachments;
  std::vector<std::string> Body;
  double Date = 0;
  std::string FromAddress;
  std::string FromName;
  std::string ReplyTo;
  std::string Subject;
  std::vector<std::string> RecipientList;
  std::vector<std::string> CCList;
  std::vector<std::string> BCCList;
  bool AuthenticationRequired = false;
  int32_t Port = 25;
};

// MurmurHash2 seed of the component's document hash.
constexpr uint32_t kDocumentHashSeed = 0x9747B28C;
