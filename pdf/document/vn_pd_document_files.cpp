// The document's embedded files, file attachments and XMP metadata.
#include <unistd.h>

#include <exception>
#include <unordered_set>

#include "pdf/document/limits.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_file_save.h"
#include "pdf/objects/stream_exceptions.h"
#include "pdf/objects/vn_file_target.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_stream.h"

namespace {

TvnPDDictionary* AsDict(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

// The embedded file stream of a file reference, or none.
TvnPDStream* EmbeddedStream(TvnPDDictionary* ARef) {
  TvnPDDictionary* ef = ARef ? AsDict(ARef->LookUp("EF")) : nullptr;
  if (!ef) return nullptr;
  for (const char* key : {"UF", "F"})
    if (TvnPDBaseObject* s = ef->LookUp(key); s && s->IsStream()) return static_cast<TvnPDStream*>(s);
  return nullptr;
}

// The file reference's file name (/UF, else /F) as UTF-8.
std::string FileReferenceName(TvnPDDictionary* ARef) {
  for (const char* key : {"UF", "F"}) {
    std::string bytes = PDFileSave::StringBytes(ARef->LookUp(key));
    if (!bytes.empty()) return PDFileSave::TextToUtf8(bytes);
  }
  return {};
}

}  // namespace

namespace PDFileSave {

std::string TextToUtf8(const std::string& ABytes) {
  return vnMethods::WideToUtf8(vnMethods::TextStringToWide(ABytes));
}

std::string StringBytes(const TvnPDBaseObject* AObject) {
  if (!AObject || !AObject->IsString()) return {};
  auto* s = static_cast<const TvnPDString*>(AObject);
  return s->IsHexString() ? s->GetHexToString() : s->GetString();
}

std::string LastPart(const std::string& AName) {
  const size_t cut = AName.find_last_of("/\\");
  std::string part = cut == std::string::npos ? AName : AName.substr(cut + 1);
  for (char& c : part)
    if (c == '\0') c = '_';
  if (part == "." || part == "..") return {};
  return part;
}

std::string CopyName(const std::string& AName, int AClash) {
  const size_t dot = AName.rfind('.');
  const bool ext = dot != std::string::npos && dot > 0;
  return (ext ? AName.substr(0, dot) : AName) + "_Copy" + std::to_string(AClash) + (ext ? AName.substr(dot) : "");
}

std::string FitFileName(const std::filesystem::path& ADirectory, const std::string& AName, size_t AReserve) {
  long limit = ::pathconf(ADirectory.empty() ? "." : ADirectory.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = 255;
  // Room for the extension and a few characters of the stem, whatever
  // the caller reserves.
  const size_t room = static_cast<size_t>(limit) > AReserve + 16 ? static_cast<size_t>(limit) - AReserve : 16;
  if (AName.size() <= room) return AName;
  size_t dot = AName.rfind('.');
  // An "extension" that takes most of the room is part of the name.
  if (dot == std::string::npos || dot == 0 || AName.size() - dot > room / 2) dot = AName.size();
  size_t keep = room - (AName.size() - dot);
  // The cut falls between UTF-8 sequences.
  while (keep > 0 && (static_cast<uint8_t>(AName[keep]) & 0xC0) == 0x80) --keep;
  return AName.substr(0, keep) + AName.substr(dot);
}

std::filesystem::path SaveNewFile(const std::filesystem::path& ADirectory, const std::string& AName,
                                  const TvnNextBlock& ANextBlock,
                                  const std::function<std::string(const std::string&, int)>& AClashName) {
  std::filesystem::path target;
  TvnPDDocument::WithModelCreateError([&] {
    TvnFileWriter file = TvnFileWriter::NewIn(ADirectory);
    std::string_view block;
    while (ANextBlock(block)) file.Write(block);
    // The complete file takes a free name, never one in use. A name longer
    // than the folder takes is cut (its extension kept), with room for the
    // copy names a clash makes of it.
    const std::string name = FitFileName(ADirectory, AName);
    const std::string stem = FitFileName(ADirectory, AName, kCopyNameRoom);
    target = file.CommitNew([&](int AClash) {
      if (AClash > kMaxCopyNames) return std::string();
      return AClash == 0 ? name : AClashName(stem, AClash);
    });
  });
  return target;
}

std::filesystem::path SaveNewFile(const std::filesystem::path& ADirectory, const std::string& AName,
                                  TvnPDStream* AData,
                                  const std::function<std::string(const std::string&, int)>& AClashName) {
  if (AData) AData->Reset();
  std::string block(AData ? 1 << 16 : 0, '\0');
  return SaveNewFile(
      ADirectory, AName,
      [&](std::string_view& ABlock) {
        const size_t n = AData ? AData->Read(reinterpret_cast<uint8_t*>(block.data()), block.size()) : 0;
        ABlock = std::string_view(block.data(), n);
        return n > 0;
      },
      AClashName);
}

}  // namespace PDFileSave

std::vector<TvnPDEmbeddedFile> TvnPDDocument::GetEmbeddedFileNames() {
  std::vector<TvnPDEmbeddedFile> files;
  TvnPDDictionary* root = FCatalog ? AsDict(FCatalog->BaseObject()) : nullptr;
  TvnPDDictionary* names = root ? AsDict(root->LookUp("Names")) : nullptr;
  TvnPDDictionary* tree = names ? AsDict(names->LookUp("EmbeddedFiles")) : nullptr;
  if (!tree) return files;
  // Depth first through Kids, each node once.
  std::vector<std::pair<TvnPDDictionary*, int>> todo = {{tree, 0}};
  std::unordered_set<const TvnPDBaseObject*> seen = {tree};
  int running = 0;
  while (!todo.empty()) {
    auto [node, depth] = todo.back();
    todo.pop_back();
    if (TvnPDBaseObject* n = node->LookUp("Names"); n && n->IsArray()) {
      auto* a = static_cast<TvnPDArray*>(n);
      for (size_t i = 1; i < a->GetLength(); ++i) {
        TvnPDDictionary* ref = AsDict(a->Get(i));
        if (!ref) continue;
        TvnPDStream* data = EmbeddedStream(ref);
        if (!data) continue;
        std::string name = FileReferenceName(ref);
        if (name.empty()) name = PDFileSave::TextToUtf8(PDFileSave::StringBytes(a->Get(i - 1)));
        if (name.empty()) name = std::to_string(++running);
        files.push_back({name, ref, data});
      }
    }
    TvnPDBaseObject* k = node->LookUp("Kids");
    if (!k || !k->IsArray() || depth + 1 >= kMaxNameTreeDepth) continue;
    auto* kids = static_cast<TvnPDArray*>(k);
    // Each kid at its first place, pushed in reverse so that kids are
    // visited in order.
    std::vector<TvnPDDictionary*> fresh;
    for (size_t i = 0; i < kids->GetLength(); ++i) {
      TvnPDDictionary* kid = AsDict(kids->Get(i));
      if (kid && seen.insert(kid).second) fresh.push_back(kid);
    }
    for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) todo.push_back({*it, depth + 1});
  }
  return files;
}

namespace {

// Every file is tried: one that cannot be written does not keep the others
// from being written; the first error is raised once all were tried.
void SaveAll(const std::vector<TvnPDEmbeddedFile>& AFiles, const std::filesystem::path& ADirectory) {
  int running = 0;
  std::exception_ptr first;
  for (const TvnPDEmbeddedFile& f : AFiles) {
    std::string name = PDFileSave::LastPart(f.Name);
    if (name.empty()) name = std::to_string(++running);
    try {
      PDFileSave::SaveNewFile(ADirectory, name, f.Data);
    } catch (const std::exception&) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

// An embedded file's data into a caller's stream, which holds it in
// memory: bounded as every stream read whole is.
void CopyData(TvnPDStream* AData, TvnStream* AOut) {
  if (!AData || !AOut) return;
  AData->Reset();
  std::string block(1 << 16, '\0');
  uint64_t total = 0;
  for (;;) {
    const size_t n = AData->Read(reinterpret_cast<uint8_t*>(block.data()), block.size());
    if (n == 0) break;
    if (n > kMaxDecodedStreamBytes - total) StreamExceptions::RaiseStreamTooLarge(kMaxDecodedStreamBytes);
    total += n;
    AOut->Write(std::string_view(block.data(), n));
  }
}

}  // namespace

void TvnPDDocument::SaveEmbeddedFiles(const std::filesystem::path& ADirectory) {
  SaveAll(GetEmbeddedFileNames(), ADirectory);
}

void TvnPDDocument::SaveEmbeddedFiles(TvnStream* AStream) {
  for (const TvnPDEmbeddedFile& f : GetEmbeddedFileNames()) CopyData(f.Data, AStream);
}

std::vector<TvnPDEmbeddedFile> TvnPDDocument::GetAttachments() {
  std::vector<TvnPDEmbeddedFile> files;
  const int32_t count = GetPageCount();
  for (int32_t p = 1; p <= count; ++p) {
    TvnPDPage* page = GetPage(p);
    TvnPDDictionary* d = page ? page->GetDict() : nullptr;
    TvnPDBaseObject* annots = d ? d->LookUp("Annots") : nullptr;
    if (!annots || !annots->IsArray()) continue;
    auto* a = static_cast<TvnPDArray*>(annots);
    for (size_t i = 0; i < a->GetLength(); ++i) {
      TvnPDDictionary* annot = AsDict(a->Get(i));
      TvnPDBaseObject* subtype = annot ? annot->LookUp("Subtype") : nullptr;
      if (!subtype || !subtype->IsName("FileAttachment")) continue;
      TvnPDDictionary* ref = AsDict(annot->LookUp("FS"));
      TvnPDStream* data = EmbeddedStream(ref);
      if (!data) continue;
      // A name written with "#5C" for its backslashes.
      files.push_back({vnMethods::ReplaceAll(FileReferenceName(ref), "#5C", "\\"), ref, data});
    }
  }
  return files;
}

void TvnPDDocument::SaveAttachments(const std::filesystem::path& ADirectory) { SaveAll(GetAttachments(), ADirectory); }

void TvnPDDocument::SaveAttachments(TvnStream* AStream, int32_t PageIndex, int32_t AttachmentIndex) {
  if (AttachmentIndex < 0) return;
  TvnPDPage* page = GetPage(PageIndex);
  if (!page) return;
  // The page's file attachments, in its annotation order.
  TvnPDDictionary* d = page->GetDict();
  TvnPDBaseObject* annots = d ? d->LookUp("Annots") : nullptr;
  if (!annots || !annots->IsArray()) return;
  auto* a = static_cast<TvnPDArray*>(annots);
  int32_t n = 0;
  for (size_t i = 0; i < a->GetLength(); ++i) {
    TvnPDDictionary* annot = AsDict(a->Get(i));
    TvnPDBaseObject* subtype = annot ? annot->LookUp("Subtype") : nullptr;
    if (!subtype || !subtype->IsName("FileAttachment")) continue;
    if (n++ == AttachmentIndex) {
      CopyData(EmbeddedStream(AsDict(annot->LookUp("FS"))), AStream);
      return;
    }
  }
}

std::string TvnPDDocument::GetXMPMetadata() {
  if (!FCatalog) return {};
  try {
    const std::string* m = FCatalog->GetMetadata();
    FMetadata = m ? *m : std::string();
  } catch (const StreamExceptions::ExStreamTooLarge&) {
    // Past the bound of a stream read whole: the caller is told.
    FMetadata.clear();
    throw;
  } catch (const std::exception&) {
    // An unreadable metadata stream reads as none.
    FMetadata.clear();
  }
  return FMetadata;
}

void TvnPDDocument::SetXMPMetadata(const std::string& Metadata) {
  if (FCatalog) FCatalog->SetXMPMetadata(Metadata);
}

void TvnPDDocument::AddAction(TvnPDAction* AAction, TvnDocActionTrigger ATriggerType) {
  if (FCatalog) FCatalog->AddAction(AAction, ATriggerType);
}

void TvnPDDocument::RemoveAction(TvnDocActionTrigger ATriggerType) {
  if (FCatalog) FCatalog->RemoveAction(ATriggerType);
}
