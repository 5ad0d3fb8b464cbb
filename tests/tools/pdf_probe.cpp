// pdf_probe: a test tool over the PDF object layer.
//   pdf_probe info FILE            version=1.N objects=K xref=classic|stream|rebuilt
//   pdf_probe objects FILE         one line per in-use object: NUM GEN KIND
//   pdf_probe object FILE NUM      the object in PDF syntax (a stream: its dictionary)
//   pdf_probe stream FILE NUM [--raw]   the stream data, decoded (or raw)
//   pdf_probe fonts FILE           one line per font dictionary reachable from the
//                                  pages: NUM GEN TYPE EMB BASEFONT (TYPE in the words
//                                  of poppler's pdffonts without spaces, EMB yes|no,
//                                  BASEFONT "[none]" when absent)
//   pdf_probe pages FILE           one line per page through the document model:
//     N mediabox X0 Y0 X1 Y1 cropbox X0 Y0 X1 Y1 rotate R
//     (boxes in array order; no MediaBox: 0 0 612 792; no CropBox: the
//     media box; R in 0..359)
//   pdf_probe save IN OUT [--incremental]
//     [--encrypt rc4-40|rc4-128|aes-128 --user U --owner O [--permissions N]]
//                                  loads IN and saves OUT: a full save, an
//                                  incremental one, or a full save with the
//                                  standard security handler (N: the P bits
//                                  4 print, 8 modify, 16 copy, 32 annotate,
//                                  256 forms, 512 accessibility, 1024
//                                  assembly, 2048 high-quality print; all
//                                  when absent); prints "saved BYTES"
//   pdf_probe render FILE PAGE OUT.ppm [--dpi N]
//                                  page PAGE rendered by the toolkit (150 dpi
//                                  unless given) into a binary PPM
//   --password P (anywhere after the command) opens an encrypted file;
//   objects are then read through the document, deciphered.
// Errors print "error: <ExceptionClass>: <message>" and exit 1.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_store.h"
#include "tests/tools/render_page.h"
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

// Finds the font dictionaries reachable from the pages: page resources
// (inherited), form XObjects and tiling patterns inside them, Type 3 font
// resources and the normal appearance of annotations; each dictionary
// once, in the order met.
class FontScanner {
 public:
  explicit FontScanner(TvnPDBaseDoc& ADoc) : FDoc(ADoc) {}

  void Run() {
    TvnPDDictionary* root = FDoc.GetDocRoot();
    if (root) Pages(root->LookUp("Pages"), nullptr, 0);
  }

 private:
  static TvnPDDictionary* Dict(TvnPDBaseObject* o) {
    if (!o) return nullptr;
    if (o->IsDict()) return static_cast<TvnPDDictionary*>(o);
    if (o->IsStream()) return static_cast<TvnPDStream*>(o)->GetDict();
    return nullptr;
  }
  bool Visit(TvnPDBaseObject* ARef) {
    if (!ARef || !ARef->IsIndirectRef()) return true;
    return FSeen.insert(ARef->GetObjNumber()).second;
  }

  void Pages(TvnPDBaseObject* ANode, TvnPDDictionary* AResources, int ADepth) {
    TvnPDDictionary* node = Dict(ANode);
    if (!node || ADepth > 64 || !FNodes.insert(node).second) return;
    TvnPDDictionary* res = Dict(node->LookUp("Resources"));
    if (!res) res = AResources;
    TvnPDBaseObject* kids = node->LookUp("Kids");
    if (kids && kids->IsArray()) {
      auto* arr = static_cast<TvnPDArray*>(kids);
      for (size_t i = 0; i < arr->GetLength(); ++i) Pages(arr->Get(i), res, ADepth + 1);
      return;
    }
    Resources(res, 0);
    TvnPDBaseObject* annots = node->LookUp("Annots");
    if (annots && annots->IsArray()) {
      auto* arr = static_cast<TvnPDArray*>(annots);
      for (size_t i = 0; i < arr->GetLength(); ++i) Annot(Dict(arr->Get(i)));
    }
  }

  void Annot(TvnPDDictionary* AAnnot) {
    TvnPDDictionary* ap = AAnnot ? Dict(AAnnot->LookUp("AP")) : nullptr;
    TvnPDBaseObject* n = ap ? ap->LookUp("N") : nullptr;
    if (!n) return;
    if (n->IsStream()) {
      Resources(Dict(static_cast<TvnPDStream*>(n)->GetDict()->LookUp("Resources")), 1);
      return;
    }
    TvnPDDictionary* states = Dict(n);
    if (!states) return;
    TvnPDBaseObject* as = AAnnot->LookUp("AS");
    for (size_t i = 0; i < states->GetLength(); ++i) {
      if (as && as->IsName() && states->GetKey(i) != static_cast<TvnPDName*>(as)->GetValue()) continue;
      TvnPDBaseObject* s = states->GetValue(i);
      if (s && s->IsStream()) Resources(Dict(static_cast<TvnPDStream*>(s)->GetDict()->LookUp("Resources")), 1);
    }
  }

  void Resources(TvnPDDictionary* ARes, int ADepth) {
    if (!ARes || ADepth > 32 || !FNodes.insert(ARes).second) return;
    if (TvnPDDictionary* fonts = Dict(ARes->LookUp("Font"))) {
      for (size_t i = 0; i < fonts->GetLength(); ++i) {
        TvnPDBaseObject* ref = fonts->GetValueRefObj(i);
        if (!Visit(ref)) continue;
        TvnPDDictionary* fd = Dict(fonts->GetValue(i));
        if (!fd) continue;
        Font(ref, fd, ADepth);
      }
    }
    for (const char* kind : {"XObject", "Pattern"}) {
      TvnPDDictionary* xo = Dict(ARes->LookUp(kind));
      if (!xo) continue;
      for (size_t i = 0; i < xo->GetLength(); ++i) {
        if (!Visit(xo->GetValueRefObj(i))) continue;
        TvnPDBaseObject* x = xo->GetValue(i);
        if (x && x->IsStream()) Resources(Dict(static_cast<TvnPDStream*>(x)->GetDict()->LookUp("Resources")), ADepth + 1);
      }
    }
  }

  void Font(TvnPDBaseObject* ARef, TvnPDDictionary* AFont, int ADepth) {
    uint32_t num = ARef && ARef->IsIndirectRef() ? ARef->GetObjNumber() : 0;
    uint32_t gen = ARef && ARef->IsIndirectRef() ? ARef->GetGenNumber() : 0;
    std::unique_ptr<TvnPDFont> font;
    try {
      font = TvnPDFont::MakeFont(&FDoc, nullptr, "", AFont);
    } catch (const EQuillwork&) {
    }
    if (!font) return;
    static const char* kTypes[] = {"unknown",   "Type1",         "Type1C",      "Type1C(OT)",
                                   "Type3",     "TrueType",      "TrueType(OT)", "CIDType0",
                                   "CIDType0C", "CIDType0C(OT)", "CIDTrueType", "CIDTrueType(OT)"};
    TvnPDBaseObject* bf = AFont->LookUp("BaseFont");
    std::string name = bf && bf->IsName() ? static_cast<TvnPDName*>(bf)->GetValue() : "[none]";
    // Type 3 glyphs are content streams inside the file: always embedded.
    bool emb = font->GetFontType() == Type3 || font->GetEmbeddingType() != TvnPDFFontEmbeddingType::etNone;
    std::printf("%u %u %s %s %s\n", num, gen, kTypes[font->GetFontType()], emb ? "yes" : "no", name.c_str());
    if (font->GetFontType() == Type3) Resources(font->GetResourcesDict(), ADepth + 1);
  }

  TvnPDBaseDoc& FDoc;
  std::set<uint32_t> FSeen;
  std::set<const void*> FNodes;
};

std::string Box(double x0, double y0, double x1, double y1) {
  return vnMethods::FormatNumber(x0) + " " + vnMethods::FormatNumber(y0) + " " + vnMethods::FormatNumber(x1) + " " +
         vnMethods::FormatNumber(y1);
}

int Pages(const char* AFile, const std::string& APassword) {
  TvnPDDocument doc;
  doc.SetPassword(APassword);
  doc.LoadDocument(std::filesystem::path(AFile));
  const int32_t count = doc.GetPageCount();
  for (int32_t n = 1; n <= count; ++n) {
    TvnPDPage* page = doc.GetPage(n);
    if (!page) break;
    TvnPDRect* media = page->GetMediabox();
    TvnPDRect* crop = page->GetCropbox();
    std::string m = media ? Box(media->Left(), media->Top(), media->Right(), media->Bottom()) : Box(0, 0, 612, 792);
    std::string c = crop ? Box(crop->Left(), crop->Top(), crop->Right(), crop->Bottom()) : m;
    std::printf("%d mediabox %s cropbox %s rotate %d\n", n, m.c_str(), c.c_str(), page->GetRotate());
  }
  return 0;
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

// render FILE PAGE OUT.ppm [--dpi N]: our render of one page as a PPM.
int RenderCommand(int argc, char** argv, const std::string& APassword) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: pdf_probe render FILE PAGE OUT.ppm [--dpi N] [--password P]\n");
    return 2;
  }
  double dpi = 150;
  for (int i = 5; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--dpi") == 0) {
      const char* t = argv[i + 1];
      std::from_chars(t, t + std::strlen(t), dpi);
    }
  if (!(dpi > 0 && dpi <= 2400)) dpi = 150;
  int page = 0;
  std::from_chars(argv[3], argv[3] + std::strlen(argv[3]), page);
  render_metric::RgbImage img;
  std::string error;
  if (!render_page::Render(argv[2], page, dpi, APassword, img, error)) {
    std::printf("error: %s\n", error.c_str());
    return 1;
  }
  if (!render_metric::WritePpm(argv[4], img)) {
    std::printf("error: cannot write %s\n", argv[4]);
    return 1;
  }
  std::printf("%d x %d%s%s\n", img.Width, img.Height, error.empty() ? "" : " page error: ", error.c_str());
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
    std::fprintf(stderr, "usage: pdf_probe info|objects|object|stream|fonts|pages|render FILE [NUM] [--raw]\n");
    return 2;
  }
  std::string cmd = argv[1];
  if (cmd == "pages") return Pages(argv[2], password);
  if (cmd == "render") return RenderCommand(argc, argv, password);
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
  if (cmd == "fonts") {
    FontScanner(doc).Run();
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
