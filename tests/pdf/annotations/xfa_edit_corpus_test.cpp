// An XFA data edit on annotation-choice-widget.pdf, saved: the packets it
// did not touch keep their bytes, and the edited one equals the source
// under xmllint --c14n but for the edit.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_xfa_document.h"
#include "pdf/command_support.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace fs = std::filesystem;
using pdftest::RunShell;
using pdftest::ShellQuoted;

namespace {

// The decoded packets of the AcroForm's "XFA" array, in order.
std::vector<std::string> Packets(TvnPDDocument& ADoc) {
  std::vector<std::string> out;
  // A document with no AcroForm dictionary or no XFA array yields an empty vector, which the size
  // assertion below then rejects.
  auto* form = dynamic_cast<TvnPDDictionary*>(ADoc.GetCatalog()->GetAcroFormDict());
  auto* xfa = form ? dynamic_cast<TvnPDArray*>(form->LookUp("XFA")) : nullptr;
  // The XFA array alternates packet names and streams, so the streams sit at the odd indices. A
  // 16-entry array gives the 8 packets at 1, 3, …, 15. A slot that is not a stream still adds an
  // empty string, which keeps each packet at its position.
  for (size_t i = 1; xfa && i < xfa->GetLength(); i += 2) {
    auto* s = dynamic_cast<TvnPDStream*>(xfa->Get(i));
    out.push_back(s ? s->ReadAllData() : std::string());
  }
  return out;
}

// Writes AXml to ADir/AName and returns xmllint's canonical form of it. Standard error is merged
// into the result, so a parse failure shows up in the compared text instead of as an empty string.
std::string C14n(const fs::path& ADir, const std::string& AName, const std::string& AXml) {
  const fs::path file = ADir / AName;
  // The temporary stream is flushed and closed at the end of this statement, before xmllint reads
  // the file.
  std::ofstream(file, std::ios::binary) << AXml;
  return RunShell("xmllint --c14n " + ShellQuoted(file.string()) + " 2>&1").Out;
}

TEST(XfaEditCorpus, EditedPacketEqualsTheSourceButForTheEdit) {
  const fs::path in = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus" / "annotation-choice-widget.pdf";
  if (!fs::exists(in)) GTEST_SKIP() << "no " << in;
  if (RunShell("command -v xmllint").Status != 0) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  // The process id in the folder name keeps concurrent runs of the test out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("sv_xfa_edit_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "edited.pdf";

  TvnPDDocument source;
  source.LoadDocument(in);
  const std::vector<std::string> before = Packets(source);
  ASSERT_EQ(before.size(), 8u);  // xdp, config, template, localeSet, xmpmeta, form, datasets, end

  // A second, separate load is the one that gets edited, so `before` always reflects the untouched
  // source.
  TvnPDDocument doc;
  doc.LoadDocument(in);
  TvnPDXFADocument* xfa = doc.GetCatalog()->GetPDXFADoc();
  ASSERT_NE(xfa, nullptr);
  EXPECT_EQ(xfa->GetNodeValue(xfa->DataRootNode(), "Vervolgkeuzelijst1"), "Dolor");
  // The new value holds '&', '<' and '>', so the saved packet has to escape them; the expected
  // text below spells the escapes out.
  xfa->SetNodeValue(xfa->DataRootNode(), "Vervolgkeuzelijst1", "Lorem & <ipsum>");
  xfa->Update();
  doc.SaveDocument(out, sfFull);

  TvnPDDocument saved;
  // Reading the saved file back means the comparison sees what was written to disk, not the
  // in-memory tree.
  saved.LoadDocument(out);
  const std::vector<std::string> after = Packets(saved);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    // By the order listed at the size check, index 6 is the datasets packet, the only one edited.
    // Every other packet must match byte for byte.
    if (i == 6) continue;
    EXPECT_EQ(after[i], before[i]) << "packet " << i;
  }
  // Both sides are canonicalised, so serialisation differences such as attribute order or quoting
  // do not count. After that, only the one element's text may differ.
  std::string want = C14n(dir, "before.xml", before[6]);
  const std::string old = ">Dolor</Vervolgkeuzelijst1>";
  const size_t at = want.find(old);
  ASSERT_NE(at, std::string::npos) << want;
  want.replace(at, old.size(), ">Lorem &amp; &lt;ipsum&gt;</Vervolgkeuzelijst1>");
  EXPECT_EQ(C14n(dir, "after.xml", after[6]), want);
  // Only reached when no assertion returned early, so a failed run leaves the folder behind.
  fs::remove_all(dir);
}

}  // namespace
