// Documents loaded from bytes in memory and saved back into memory, for the
// document model's tests.
#pragma once

#include <memory>
#include <string>

#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_store.h"

namespace documenttest {

inline std::unique_ptr<TvnPDDocument> Load(const std::string& ABytes) {
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(ABytes)));
  return doc;
}

// The whole document as a full save writes it.
inline std::string Saved(TvnPDDocument& ADoc) {
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  ADoc.SaveDocument(RefPtr<TvnBaseStream>(out), sfFull);
  return out->GetMemStore()->Data();
}

}  // namespace documenttest
