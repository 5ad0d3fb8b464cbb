// pdf_probe: a test tool over the PDF object layer.
//   pdf_probe info FILE            version=1.N objects=K xref=classic|stream|rebuilt
//   pdf_probe objects FILE         one line per in-use object: NUM GEN KIND
//   pdf_probe object FILE NUM      the object in PDF syntax (a stream: its dictionary)
//   pdf_probe stream FILE NUM [--raw]   the stream data, decoded (or raw)
//   pdf_probe save IN OUT [--incremental]
//     [--encrypt rc4-40|rc4-128|aes-128 --user U --owner O [--permissions N]]
//                                  loads IN and saves OUT: a full save, an
//                                  incremental one, or a full save with the
//                                  standard security handler (N: the P bits
//                                  4 print, 8 modify, 16 copy, 32 annotate,
//                                  256 forms, 512 accessibility, 1024
//                                  assembly, 2048 high-quality print; all
//                                  when absent); prints "saved BYTES"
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
#include "pdf/objects/vn_crypt_primitives.h"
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
  for (size_t i = shift; i < xref.GetSize(); ++i) {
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

// The rights of a P value.
TvnUserPermissions RightsOf(long AValue) {
  static const std::pair<long, TvnUserPermissionsType> kBits[] = {
      {4, AllowPrint},         {8, AllowModify},         {16, AllowCopy},          {32, AllowAnnotation},
      {256, AllowFormFill},    {512, AllowAccessibility}, {1024, AllowDocAssembly}, {2048, AllowHighResPrint}};
  TvnUserPermissions rights;
  for (auto [bit, right] : kBits)
    if (AValue & bit) rights.Include(right);
  return rights;
}

int Save(int argc, char** argv, const std::string& password) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: pdf_probe save IN OUT [--incremental] [--encrypt rc4-40|rc4-128|aes-128 --user U "
                         "--owner O [--permissions N]]\n");
    return 2;
  }
  bool incremental = false;
  std::string cipher, user, owner;
  long permissions = -1;
  for (int i = 4; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--incremental") incremental = true;
    else if (a == "--encrypt" && i + 1 < argc) cipher = argv[++i];
    else if (a == "--user" && i + 1 < argc) user = argv[++i];
    else if (a == "--owner" && i + 1 < argc) owner = argv[++i];
    else if (a == "--permissions" && i + 1 < argc) permissions = std::stol(argv[++i]);
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  TvnPDBaseDoc doc;
  doc.LoadDocument(std::filesystem::path(argv[2]), password);
  std::string version = Version(*doc.GetReader()->GetFileStream());
  if (version == "unknown") version = "1.4";
  if (!cipher.empty()) {
    auto settings = std::make_unique<TvnEncryptionSettings>();
    if (cipher == "rc4-40") settings->SetLevel(elRC4_40Bit);
    else if (cipher == "rc4-128") settings->SetLevel(elRC4_128Bit);
    else if (cipher == "aes-128") settings->SetLevel(elAES_128Bit);
    else {
      std::fprintf(stderr, "unknown cipher %s\n", cipher.c_str());
      return 2;
    }
    settings->SetAlgorithm(cipher == "aes-128" ? cryptAES : cryptRC4);
    settings->SetEnabled(true);
    settings->SetUserPassword(user);
    settings->SetOwnerPassword(owner);
    settings->SetUserPermissions(permissions < 0 ? TvnUserPermissions::All() : RightsOf(permissions));
    doc.SetUserEncryptionSettings(std::move(settings));
    // AES-128 needs PDF 1.6.
    if (cipher == "aes-128" && version < "1.6") version = "1.6";
    incremental = false;
  }
  SecureWipe(user);
  SecureWipe(owner);
  doc.SetSaveOptions("%PDF-" + version + "\r\n", incremental, !incremental, false, false, false, false, false, false);
  doc.SaveDocument(std::filesystem::path(argv[3]));
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(argv[3])));
  return 0;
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
  if (argc >= 2 && std::strcmp(argv[1], "save") == 0) {
    const int rc = Save(argc, argv, password);
    SecureWipe(password);
    return rc;
  }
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
