/*
 * Reads and writes a file attachment annotation: its file reference, icon name, icon colour,
 * author and subject. It also copies the embedded file's bytes out to a stream. The file reference
 * is owned here and built lazily from "FS". Author and subject are read from the dictionary once
 * and then held, guarded by their read flags. The icon and its colour are re-read on each call.
 */
#include "pdf/annotations/vn_pd_file_attachment_annot.h"

#include <array>
#include <vector>

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/graphics/vn_pd_file_reference.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_stream.h"

using namespace annot_internal;

namespace {
// "Name" values in TvnFileAttachmentIcon order.
constexpr std::array<const char*, 4> kIconNames = {"Graph", "Paperclip", "PushPin", "Tag"};
constexpr size_t kCopyBlock = 64 * 1024;  // bytes per read while copying the embedded file
}  // namespace

TvnPDFileAttachmentAnnot::TvnPDFileAttachmentAnnot()
    : FFileAttachmentIcon(TvnFileAttachmentIcon::faPushPin), FFileSpec(std::make_unique<TvnPDFileSpec>()) {
  SetAnnotType(TvnPDAnnotType::annotFileAttachment);
  FIconColor.ColorSpace = TvnPDColorSpaceType::DeviceRGB;
  FIconColor.Value = {1.0, 0.0, 0.0, 0.0};
}

TvnPDFileAttachmentAnnot::TvnPDFileAttachmentAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                                   TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(TReferencesOnly{}, AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotFileAttachment);
}

TvnPDFileAttachmentAnnot::~TvnPDFileAttachmentAnnot() = default;

// A string "FS" gives a new reference that holds only the decoded name, and a dictionary "FS"
// gives a reference over that dictionary. Anything else leaves none, so the lookup is tried again
// on the next call. A new annotation already owns a reference and never reads "FS".
TvnPDFileSpec* TvnPDFileAttachmentAnnot::GetFileSpec() {
  if (!FFileSpec) {
    if (TvnPDDictionary* d = Dict()) {
      TvnPDBaseObject* fs = d->LookUp("FS");
      if (fs && fs->IsString()) {
        FFileSpec = std::make_unique<TvnPDFileSpec>();
        FFileSpec->SetFileName(vnMethods::TextStringToModel(PDStringText(fs)));
      } else if (TvnPDDictionary* fsd = AsDict(fs)) {
        FFileSpec = std::make_unique<TvnPDFileSpec>(fsd);
      }
    }
  }
  return FFileSpec.get();
}

std::string TvnPDFileAttachmentAnnot::GetFileName() {
  TvnPDFileSpec* fs = GetFileSpec();
  return fs ? fs->GetFileName() : std::string();
}

// After GetFileSpec the reference exists unless "FS" gave none, and then a fresh one is made. The
// annotation dictionary is touched only when the reference is backed by an object.
void TvnPDFileAttachmentAnnot::SetFileName(const std::string& AValue) {
  if (!GetFileSpec()) FFileSpec = std::make_unique<TvnPDFileSpec>();
  FFileSpec->SetFileName(AValue);
  if (FFileSpec->BaseObject()) Touch(Dict());
}

// Each name is compared in turn with no early exit. A "Name" that is not one of the four, or that
// is not a name object, leaves the cached icon as it was.
TvnFileAttachmentIcon TvnPDFileAttachmentAnnot::GetAttachmentIcon() {
  if (TvnPDDictionary* d = Dict()) {
    TvnPDBaseObject* n = d->LookUp("Name");
    if (n && n->IsName()) {
      for (size_t i = 0; i < kIconNames.size(); ++i)
        if (static_cast<TvnPDName*>(n)->GetValue() == kIconNames[i])
          FFileAttachmentIcon = static_cast<TvnFileAttachmentIcon>(i);
    }
  }
  return FFileAttachmentIcon;
}

void TvnPDFileAttachmentAnnot::SetAttachmentIcon(TvnFileAttachmentIcon AValue) {
  // The enum's value indexes kIconNames directly, so the enum order and the array order must
  // match: faPushPin is 2, which gives "PushPin".
  if (TvnPDDictionary* d = Dict()) WriteName(d, "Name", kIconNames[static_cast<size_t>(AValue)]);
  FFileAttachmentIcon = AValue;
}

const std::string& TvnPDFileAttachmentAnnot::GetAuthor() {
  // The read flag is set only once a dictionary exists, so a new annotation keeps trying. A "T"
  // that is not a string leaves the cached author.
  if (!FAuthorRead) {
    if (TvnPDDictionary* d = Dict()) {
      FAuthorRead = true;
      TvnPDBaseObject* t = d->LookUp("T");
      if (t && t->IsString()) FAuthor = StringText(t);
    }
  }
  return FAuthor;
}

void TvnPDFileAttachmentAnnot::SetAuthor(const std::string& AValue) {
  if (TvnPDDictionary* d = Dict()) {
    WriteText(d, "T", AValue);
    // Setting the flag stops a later GetAuthor from reading "T" again over the value just written.
    FAuthorRead = true;
  }
  FAuthor = AValue;
}

const std::string& TvnPDFileAttachmentAnnot::GetSubject() {
  if (!FSubjectRead) {
    if (TvnPDDictionary* d = Dict()) {
      FSubjectRead = true;
      TvnPDBaseObject* s = d->LookUp("Subj");
      if (s && s->IsString()) FSubject = StringText(s);
    }
  }
  return FSubject;
}

const TvnPDColorValue& TvnPDFileAttachmentAnnot::GetIconColor() {
  if (TvnPDDictionary* d = Dict())
    if (TvnPDArray* c = AsArray(d->LookUp("C"))) ReadColor(c, FIconColor);
  return FIconColor;
}

// Only an existing "C" array is updated. Its first three entries take AValue.Value[0..2], and no
// array is created when "C" is missing. In every case the cache takes the whole AValue.
void TvnPDFileAttachmentAnnot::SetIconColor(const TvnPDColorValue& AValue) {
  if (TvnPDDictionary* d = Dict())
    if (TvnPDArray* c = AsArray(d->LookUp("C"))) {
      for (size_t i = 0; i < 3; ++i) SetArrayReal(c, i, AValue.Value[i], false);
      Touch(d);
    }
  FIconColor = AValue;
}

// Answers 0 when AStream is null or there is no embedded stream. Reset puts the source back at its
// start on each call, while AStream is neither reset nor moved.
uint64_t TvnPDFileAttachmentAnnot::SaveToStream(TvnStream* AStream) {
  TvnPDFileSpec* fs = GetFileSpec();
  TvnStream* data = fs ? fs->GetEmbeddedFileStream() : nullptr;
  if (!AStream || !data) return 0;
  data->Reset();
  // Written where the stream stands: several attachments may go one after
  // the other into the same stream.
  std::vector<uint8_t> block(kCopyBlock);
  uint64_t total = 0;
  while (true) {
    const size_t n = data->Read(block.data(), block.size());
    if (n == 0) break;
    // n is never larger than kCopyBlock (65536), so it fits the uint32_t that Write takes.
    AStream->Write(block.data(), static_cast<uint32_t>(n));
    total += n;
  }
  return total;
}
