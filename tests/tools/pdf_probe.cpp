// pdf_probe: a test tool over the PDF object layer.
//   pdf_probe info FILE            version=1.N objects=K xref=classic|stream|rebuilt
//   pdf_probe objects FILE         one line per in-use object: NUM GEN KIND
//   pdf_probe object FILE NUM      the object in PDF syntax (a stream: its dictionary)
//   pdf_probe stream FILE NUM [--raw]   the stream data, decoded (or raw)
//   --password P (anywhere after the command) opens an encrypted file;
//   objects are then read through the document, deciphered.
// Errors print "error: <ExceptionClass>: <message>" and exit 1.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_store.h"
#include "tests/tools/pdf_kind_names.h"

namespace {

std::string Version(TvnStore& store) {
  char head[1024] = {};
  size_t n = store.ReadAt(0, reinterpret_cast<uint8_t*>(head), sizeof head - 1);
  std::string_view h(head, n);
  size_t p = h.find("%PDF-");
  if (p == std::string_view::npos || p + 8 > h.size()) return "unknown";
  std::string v(h.substr(p + 5, 3));
  return v;
}

// Object numbers of the in-use entries, with their generations.
template <class F>
void ForEachInUse(TvnPDXRef& xref, F&& f) {
  const size_t shift = xref.GetStartObjectNumber();
  for (size_t i = shift; xref.NextEntry(i); ++i) {
    TvnPDXRefEntry e = xref.GetEntry(i);
    if (e.GetEntryType() == xeFree) continue;
    uint32_t num = static_cast<uint32_t>(i - shift);
    f(num, e.GetEntryType() == xeCompressed ? 0u : e.GetGenNum());
  }
}

// The object in PDF syntax, as a direct object.
std::string Syntax(TvnPDBaseObject& o) {
  TvnPDObjectPtr c;
  TvnPDBaseObject* target = &o;
  if (o.IsStream()) target = static_cast<TvnPDStream&>(o).GetDict();
  if (!target) return "null";
  c = target->Clone();
  c->SetObjNumber(TvnPDBaseObject::kDirect);
  auto out = TvnMemoryStream::Create();
  c->SaveToStream(out.get(), false, nullptr);
  return out->GetMemStore()->Data();
}

int Run(int argc, char** argv) {
  // Take "--password P" out of the arguments.
  std::string password;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--password") == 0 && i + 1 < argc) {
      password = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  argc = static_cast<int>(args.size());
  argv = args.data();
  if (argc < 3) {
    std::fprintf(stderr, "usage: pdf_probe info|objects|object|stream FILE [NUM] [--raw]\n");
    return 2;
  }
  std::string cmd = argv[1];
  // Through a document, so that an encrypted file's password is checked
  // and its strings and streams are deciphered.
  TvnPDBaseDoc doc;
  doc.LoadDocument(std::filesystem::path(argv[2]), password);
  TvnPDReader& reader = *doc.GetReader();
  TvnPDXRef& xref = *reader.GetXRef();
  if (cmd == "info") {
    size_t count = 0;
    ForEachInUse(xref, [&](uint32_t num, uint32_t) {
      TvnPDObjectPtr o = reader.Fetch(num);
      if (o && !o->IsNull()) ++count;
    });
    const char* kind = xref.GetKind() == xkRebuilt ? "rebuilt" : xref.GetKind() == xkStream ? "stream" : "classic";
    std::printf("version=%s objects=%zu xref=%s", Version(*reader.GetFileStream()).c_str(), count, kind);
    if (doc.GetIsEncrypted()) {
      static const char* kLevels[] = {"rc4-40", "rc4-128", "aes-128"};
      std::printf(" encrypted=%s owner=%s", kLevels[doc.GetEncryptSettings()->Level()],
                  doc.GetIsOwner() ? "yes" : "no");
    }
    std::printf("\n");
    return 0;
  }
  if (cmd == "objects") {
    ForEachInUse(xref, [&](uint32_t num, uint32_t gen) {
      TvnPDObjectPtr o = reader.Fetch(num);
      std::printf("%u %u %s\n", num, gen, KindOf(o.get()));
    });
    return 0;
  }
  if ((cmd == "object" || cmd == "stream") && argc >= 4) {
    uint32_t num = static_cast<uint32_t>(std::stoul(argv[3]));
    TvnPDObjectPtr o = reader.Fetch(num);
    if (!o) {
      std::printf("error: none: object %u not found\n", num);
      return 1;
    }
    if (cmd == "object") {
      std::string text = Syntax(*o);
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fputc('\n', stdout);
      return 0;
    }
    if (!o->IsStream()) {
      std::printf("error: none: object %u is not a stream\n", num);
      return 1;
    }
    auto& s = static_cast<TvnPDStream&>(*o);
    std::string data;
    if (argc >= 5 && std::strcmp(argv[4], "--raw") == 0) {
      TvnStream* raw = s.GetStream() ? s.GetStream()->GetBaseStream() : nullptr;
      if (raw) {
        raw->Reset();
        raw->ReadAll(data);
      }
    } else {
      data = s.ReadAllData();
    }
    std::fwrite(data.data(), 1, data.size(), stdout);
    return 0;
  }
  std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const EQuillwork& e) {
    std::fflush(stdout);
    std::printf("error: %s: %s\n", e.ClassName(), e.what());
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::printf("error: std::exception: %s\n", e.what());
  }
  return 1;
}
