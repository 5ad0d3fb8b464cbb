#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/annotations/vn_pd_annot.h"

class TvnPDFileSpec;
class TvnStream;

enum class TvnFileAttachmentIcon { faGraph, faPaperclip, faPushPin, faTag };

// A file attachment annotation ("Subtype" "FileAttachment", ISO 32000-1,
// 12.5.6.15): its file reference "FS", icon "Name", colour "C", author
// "T" and subject "Subj", and the embedded file's bytes. Owns its file
// reference (read from "FS" on first need; a new annotation has an
// empty one). IconColor and AttachmentIcon read the dictionary on every
// call, the author and the subject once. Raises nothing of its own.
class TvnPDFileAttachmentAnnot : public TvnPDAnnot {
 public:
  // A new annotation: icon faPushPin, icon colour DeviceRGB red, an empty
  // file reference.
  TvnPDFileAttachmentAnnot();
  TvnPDFileAttachmentAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDFileAttachmentAnnot() override;

  std::string GetFileName();
  // Sets the held file reference's name; over a dictionary without
  // "FS" a new file reference holds it.
  void SetFileName(const std::string& AValue);
  const std::string& GetAttachmentName() const { return FAttachName; }
  void SetAttachmentName(const std::string& AValue) { FAttachName = AValue; }
  TvnFileAttachmentIcon GetAttachmentIcon();
  void SetAttachmentIcon(TvnFileAttachmentIcon AValue);
  const std::string& GetAuthor();
  // Writes "T" at every call.
  void SetAuthor(const std::string& AValue);
  const std::string& GetSubject();
  // Held only: "Subj" is not written.
  void SetSubject(const std::string& AValue) { FSubject = AValue; }
  const TvnPDColorValue& GetIconColor();
  void SetIconColor(const TvnPDColorValue& AValue);

  // Appends the embedded file's bytes to AStream at its current position,
  // in blocks; writes nothing without a file reference or an embedded
  // file stream. Answers the bytes written.
  uint64_t SaveToStream(TvnStream* AStream);
  // The held file reference (read from "FS" first); none without.
  TvnPDFileSpec* GetFileSpec();

 private:
  TvnPDColorValue FIconColor;
  std::string FSubject;
  bool FSubjectRead = false;
  std::string FAuthor;
  bool FAuthorRead = false;
  std::string FAttachName;
  TvnFileAttachmentIcon FFileAttachmentIcon = TvnFileAttachmentIcon::faGraph;
  std::unique_ptr<TvnPDFileSpec> FFileSpec;
};
