// pdf_probe commands over pages and whole documents:
//   pages FILE           one line per page through the document model:
//     N mediabox X0 Y0 X1 Y1 cropbox X0 Y0 X1 Y1 rotate R
//     (boxes in array order; no MediaBox: 0 0 612 792; no CropBox: the
//     media box; R in 0..359)
//   save IN OUT [--incremental]
//     [--encrypt rc4-40|rc4-128|aes-128|aes-256 --user U --owner O [--permissions N]]
//                        loads IN and saves OUT: a full save, an
//                        incremental one, or a full save with the
//                        standard security handler (N: the P bits
//                        4 print, 8 modify, 16 copy, 32 annotate,
//                        256 forms, 512 accessibility, 1024
//                        assembly, 2048 high-quality print; all
//                        when absent); prints "saved BYTES"
//   render FILE PAGE OUT.ppm [--dpi N]
//                        page PAGE rendered by the toolkit (150 dpi
//                        unless given) into a binary PPM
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

#include "tests/tools/probe/probe_command.h"
#include "tests/tools/probe/probe_support.h"

namespace {

std::string Box(double x0, double y0, double x1, double y1) {
  return vnMethods::FormatNumber(x0) + " " + vnMethods::FormatNumber(y0) + " " + vnMethods::FormatNumber(x1) + " " +
         vnMethods::FormatNumber(y1);
}

int Pages(probe::TProbeArgs& AArgs) {
  if (AArgs.Count() != 1) throw probe::TUsageError{};
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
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

int Save(probe::TProbeArgs& AArgs) {
  bool incremental = AArgs.TakeFlag("incremental");
  std::string cipher, user, owner, permissionText;
  AArgs.TakeOption("encrypt", cipher);
  AArgs.TakeOption("user", user);
  AArgs.TakeOption("owner", owner);
  int64_t permissions = -1;
  if (AArgs.TakeOption("permissions", permissionText))
    permissions = probe::IntegerArg(permissionText, "--permissions", INT32_MIN, UINT32_MAX);
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 2) throw probe::TUsageError{};
  TvnPDBaseDoc doc;
  doc.LoadDocument(std::filesystem::path(AArgs[0]), AArgs.Password());
  std::string version = probe::Version(*doc.GetReader()->GetFileStream());
  if (version == "unknown") version = "1.4";
  if (!cipher.empty()) {
    auto settings = std::make_unique<TvnEncryptionSettings>();
    if (cipher == "rc4-40") settings->SetLevel(elRC4_40Bit);
    else if (cipher == "rc4-128") settings->SetLevel(elRC4_128Bit);
    else if (cipher == "aes-128") settings->SetLevel(elAES_128Bit);
    else if (cipher == "aes-256") settings->SetLevel(elAES_256Bit);
    else
      throw probe::TUsageError{"unknown cipher " + cipher};
    settings->SetAlgorithm(cipher == "aes-128" || cipher == "aes-256" ? cryptAES : cryptRC4);
    settings->SetEnabled(true);
    settings->SetUserPassword(user);
    settings->SetOwnerPassword(owner);
    settings->SetUserPermissions(permissions < 0 ? TvnUserPermissions::All() : RightsOf(permissions));
    doc.SetUserEncryptionSettings(std::move(settings));
    // AES-128 needs PDF 1.6.
    if (cipher == "aes-128" && version < "1.6") version = "1.6";
    // AES-256 (AESV3) needs PDF 1.7 at least.
    if (cipher == "aes-256" && version < "1.7") version = "1.7";
    incremental = false;
  }
  SecureWipe(user);
  SecureWipe(owner);
  doc.SetSaveOptions("%PDF-" + version + "\r\n", incremental, !incremental, false, false, false, false, false, false);
  doc.SaveDocument(std::filesystem::path(AArgs[1]));
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

// render FILE PAGE OUT.ppm [--dpi N]: our render of one page as a PPM.
int Render(probe::TProbeArgs& AArgs) {
  double dpi = 150;
  std::string dpiText;
  if (AArgs.TakeOption("dpi", dpiText)) {
    dpi = probe::NumberArg(dpiText, "--dpi");
    if (!(dpi > 0 && dpi <= 2400)) throw probe::TUsageError{"--dpi: not a number above 0 up to 2400: '" + dpiText + "'"};
  }
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 3) throw probe::TUsageError{};
  const int page = probe::PageArg(AArgs[1]);
  render_metric::RgbImage img;
  std::string error, drawing;
  if (!render_page::Render(AArgs[0].c_str(), page, dpi, AArgs.Password(), img, error, &drawing)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return 1;
  }
  try {
    probe::WriteOutputFile(AArgs[2], render_metric::PpmBytes(img));
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  // A page drawn with errors keeps what was drawn; the first error is told.
  if (error.empty()) error = drawing;
  std::printf("%d x %d%s%s\n", img.Width, img.Height, error.empty() ? "" : " page error: ", error.c_str());
  return 0;
}

const probe::TProbeRegistrar kPages("pages", "pages FILE", Pages);
const probe::TProbeRegistrar kSave("save",
                                   "save IN OUT [--incremental] [--encrypt rc4-40|rc4-128|aes-128|aes-256 --user U --owner O "
                                   "[--permissions N]]",
                                   Save);
const probe::TProbeRegistrar kRender("render", "render FILE PAGE OUT.ppm [--dpi N]", Render);

}  // namespace
