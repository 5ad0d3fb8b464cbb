// Crypt filters that name /Identity leave what they name clear: files whose
// streams, strings or embedded files are not enciphered (/StmF, /StrF,
// /EFF, or a stream's own /Crypt filter) open, read and list their
// attachments, as pdfdetach and qpdf do where they read such files, and
// save to files that read back the same.
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_doc_info.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/stream_decoding.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_encrypt.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_store.h"

namespace fs = std::filesystem;

namespace {

// The crypt filters of one file: the names its /Encrypt dictionary gives
// (empty: no entry), and whether its embedded files carry their own /Crypt
// filter (the first without parameters, so /Identity; the second naming
// the standard filter). Qpdf and Poppler: whether that tool reads such a
// file as the crypt filters say (qpdf 11 and poppler 22 take no /EFF, nor
// a /Crypt filter without parameters; poppler reads only /StmF and /StrF
// that name one filter).
struct TFilters {
  const char* Name;
  std::string StmF, StrF, EFF;
  bool OwnCrypt, Qpdf, Poppler;
};

// Test names and failures show the case by its name: without this the
// parameter is printed byte by byte, its padding included.
void PrintTo(const TFilters& AFilters, std::ostream* AOut) { *AOut << AFilters.Name; }

const std::string kFirst = "first attachment\n";
const std::string kSecond = std::string("second\0attachment\xFF", 18);
const std::string kContent = "0 0 1 rg 10 10 50 50 re f";

// A one-page AES-128 file (user password "u", owner "o") with two embedded
// files (a.txt, its data clear or enciphered as the filters say; b.bin,
// Flate-compressed first) and a title.
std::string IdentityFile(const TFilters& AFilters) {
  TvnEncryptionSettings settings;
  settings.SetEnabled(true);
  settings.SetLevel(elAES_128Bit);
  settings.SetUserPassword("u");
  settings.SetOwnerPassword("o");
  settings.SetUserPermissions(TvnUserPermissions::All());
  const TvnEncrypt e(std::string(), "", settings, cryptAES, 0, 0, 0);
  auto cipher = [&](const std::string& AData, int ANum) {
    return TvnEncrypt::EncryptBytes(e.FileKey().data(), elAES_128Bit, AData, ANum, 0);
  };
  const bool streams = AFilters.StmF != "Identity";
  const bool strings = AFilters.StrF != "Identity";
  const bool files = AFilters.EFF.empty() ? streams : AFilters.EFF != "Identity";
  auto str = [&](const std::string& AText, int ANum) {
    return "<" + vnMethods::TextToHex(strings ? cipher(AText, ANum) : AText) + ">";
  };
  auto stream = [&](const std::string& AEntries, const std::string& AData, bool AEnciphered, int ANum) {
    const std::string data = AEnciphered ? cipher(AData, ANum) : AData;
    return "<< " + AEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  const std::string packed = CompressFlate(kSecond);
  std::string encrypt = "<< /Filter /Standard /V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 /AuthEvent "
                        "/DocOpen /Length 16 >> >> /O <" + vnMethods::TextToHex(e.GetOwnerKey()) + "> /U <" +
                        vnMethods::TextToHex(e.GetUserKey()) + "> /P " + std::to_string(e.GetPermissionValue());
  for (auto [key, name] : {std::pair{"StmF", &AFilters.StmF}, {"StrF", &AFilters.StrF}, {"EFF", &AFilters.EFF}})
    if (!name->empty()) encrypt += std::string(" /") + key + " /" + *name;
  encrypt += " >>";
  const std::string id = "<" + vnMethods::TextToHex(e.GetFileID()) + ">";
  return pdftest::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [" + str("a", 1) + " 5 0 R " +
           str("b", 1) + " 7 0 R] >> >> >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
       stream("", kContent, streams, 4),
       "<< /Type /Filespec /F " + str("a.txt", 5) + " /EF << /F 6 0 R >> >>",
       stream(AFilters.OwnCrypt ? "/Type /EmbeddedFile /Filter /Crypt" : "/Type /EmbeddedFile", kFirst,
              AFilters.OwnCrypt ? false : files, 6),
       "<< /Type /Filespec /F " + str("b.bin", 7) + " /EF << /F 8 0 R >> >>",
       stream(AFilters.OwnCrypt ? "/Type /EmbeddedFile /Filter [/Crypt /FlateDecode] /DecodeParms [<< /Name /StdCF >> null]"
                                : "/Type /EmbeddedFile /Filter /FlateDecode",
              packed, AFilters.OwnCrypt ? true : files, 8),
       "<< /Title " + str("Identity test", 9) + " >>", encrypt},
      "/Info 9 0 R /Encrypt 10 0 R /ID [" + id + id + "]");
}

const TFilters kFiles[] = {
    {"embedded files clear", "StdCF", "StdCF", "Identity", false, false, false},
    {"streams and strings clear", "Identity", "Identity", "", false, true, true},
    {"strings clear", "StdCF", "Identity", "", false, true, false},
    {"streams clear, embedded files enciphered", "Identity", "StdCF", "StdCF", false, false, false},
    {"own crypt filters", "StdCF", "StdCF", "", true, false, false},
};

std::string Read(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the document reads: the attachments (name and data), the page's
// content and the title.
struct TRead {
  std::vector<std::pair<std::string, std::string>> Files;
  std::string Content, Title;
};

TRead ReadBack(const std::string& ABytes) {
  TvnPDDocument doc;
  doc.SetPassword("u");
  doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(ABytes)));
  TRead r;
  for (const TvnPDEmbeddedFile& f : doc.GetEmbeddedFileNames()) r.Files.emplace_back(f.Name, f.Data->ReadAllData());
  TvnPDBaseObject* content = doc.GetBaseDoc()->GetObject(4);
  if (content && content->IsStream()) r.Content = static_cast<TvnPDStream*>(content)->ReadAllData();
  r.Title = doc.GetDocInfo()->GetTitle();
  return r;
}

const std::vector<std::pair<std::string, std::string>> kExpectedFiles = {{"a.txt", kFirst}, {"b.bin", kSecond}};

class CryptFilterIdentity : public ::testing::TestWithParam<TFilters> {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("sv_identity_" + std::to_string(::getpid()));
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  fs::path FDir;
};

}  // namespace

TEST_P(CryptFilterIdentity, OpensAndReadsWhatIsClearAndWhatIsNot) {
  const TRead r = ReadBack(IdentityFile(GetParam()));
  EXPECT_EQ(kExpectedFiles, r.Files);
  EXPECT_EQ(kContent, r.Content);
  EXPECT_EQ("Identity test", r.Title);
}

TEST_P(CryptFilterIdentity, AttachmentsAreThoseOfTheReferenceTools) {
  const fs::path file = FDir / "in.pdf";
  std::ofstream(file, std::ios::binary) << IdentityFile(GetParam());
  // Our listing and our saved files.
  const fs::path probe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
  if (fs::exists(probe)) {
    fs::create_directories(FDir / "ours");
    const pdftest::CommandOutput ours = pdftest::RunShell(probe.string() + " attachments --password u " +
                                                          file.string() + " --save " + (FDir / "ours").string());
    EXPECT_EQ(0, ours.Status);
    EXPECT_EQ("a.txt\t17\nb.bin\t18\n", ours.Out);
    for (const auto& [name, data] : kExpectedFiles) EXPECT_EQ(data, Read(FDir / "ours" / name)) << name;
  }
  if (GetParam().Qpdf && pdftest::HaveTool("qpdf")) {
    // qpdf reads every stream of the file.
    EXPECT_EQ(0, pdftest::RunShell("qpdf --password=u --check " + file.string() + " >/dev/null 2>&1").Status);
    EXPECT_EQ(kFirst, pdftest::RunShell("qpdf --password=u --show-attachment=a " + file.string()).Out);
    EXPECT_EQ(kSecond, pdftest::RunShell("qpdf --password=u --show-attachment=b " + file.string()).Out);
  }
  if (!GetParam().Poppler || !pdftest::HaveTool("pdfdetach")) return;
  const pdftest::CommandOutput list = pdftest::RunShell("pdfdetach -upw u -list " + file.string());
  EXPECT_EQ("2 embedded files\n1: a.txt\n2: b.bin\n", list.Out);
  ASSERT_EQ(0, pdftest::RunShell("cd " + FDir.string() + " && pdfdetach -upw u -saveall in.pdf").Status);
  for (const auto& [name, data] : kExpectedFiles) EXPECT_EQ(data, Read(FDir / name)) << name;
}

TEST_P(CryptFilterIdentity, SavedFilesReadTheSame) {
  for (TvnPDSaveFlags flag : {TvnPDSaveFlags(sfFull), TvnPDSaveFlags(sfIncremental)}) {
    SCOPED_TRACE(flag == sfFull ? "full" : "incremental");
    TvnPDDocument doc;
    doc.SetPassword("u");
    doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(IdentityFile(GetParam()))));
    // A changed title and content are written anew.
    doc.GetDocInfo()->SetTitle("Saved again");
    auto* content = static_cast<TvnPDStream*>(doc.GetBaseDoc()->GetObject(4));
    content->SetIsChanged(true);
    const fs::path out = FDir / "out.pdf";
    doc.SaveDocument(out, flag);
    const TRead r = ReadBack(Read(out));
    EXPECT_EQ(kExpectedFiles, r.Files);
    EXPECT_EQ(kContent, r.Content);
    EXPECT_EQ("Saved again", r.Title);
    // A full save enciphers everything with the standard filter.
    if ((flag == sfFull || GetParam().Qpdf) && pdftest::HaveTool("qpdf")) {
      EXPECT_EQ(0, pdftest::RunShell("qpdf --password=u --check " + out.string() + " >/dev/null 2>&1").Status);
      EXPECT_EQ(kFirst, pdftest::RunShell("qpdf --password=u --show-attachment=a " + out.string()).Out);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CryptFilterIdentity, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<TFilters>& AInfo) {
                           std::string name;
                           for (char c : std::string(AInfo.param.Name))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });
