// The component's field numbers on the corpus's form files against the
// widget rows of qpdf --json: every widget a page lists has a number, in
// page and annotation order, except that a radio group's widgets on one
// page share the group's single number.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/command_support.h"

namespace fs = std::filesystem;

namespace {

// The shared corpus folder; the test skips when it is missing and passes over single missing
// files.
const fs::path kCorpus = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";

// Per widget of qpdf's listing: page, full name and kind, one TAB-separated
// line each, in qpdf's order (pages, then each page's annotations).
constexpr const char* kWidgetRows = R"py(import json, subprocess, sys
out = subprocess.run(['qpdf', '--json', '--json-key=acroform', sys.argv[1]], capture_output=True).stdout
for w in json.loads(out).get('acroform', {}).get('fields', []):
    t, ff = w['fieldtype'], w['fieldflags']
    if t == '/Btn': k = 'button' if ff & 65536 else ('radio' if ff & 32768 else 'checkbox')
    elif t == '/Ch': k = 'combo' if ff & 131072 else 'list'
    else: k = {'/Tx': 'text', '/Sig': 'signature'}.get(t, t)
    print('%d\t%s\t%s' % (w['pageposfrom1'], w['fullname'], k))
)py";

// Returns the same words the script prints, so rows compare as plain strings. ftChoice, and any
// value not listed, give "?".
const char* KindName(vnExPDFDoc::TvnPDFFormFieldType AType) {
  switch (AType) {
    case vnExPDFDoc::ftText: return "text";
    case vnExPDFDoc::ftCheckBox: return "checkbox";
    case vnExPDFDoc::ftRadio: return "radio";
    case vnExPDFDoc::ftButton: return "button";
    case vnExPDFDoc::ftSignature: return "signature";
    case vnExPDFDoc::ftListBox: return "list";
    case vnExPDFDoc::ftComboBox: return "combo";
    case vnExPDFDoc::ftChoice: break;
  }
  return "?";
}

}  // namespace

TEST(FieldNumbersCorpus, OneNumberPerListedWidgetAndOnePerRadioGroupAndPage) {
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus under " << kCorpus;
  // std::system runs both probes in one shell; either tool missing skips the test.
  if (std::system("command -v qpdf >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "qpdf or python3 is not installed";
  // The script is written once to a fixed temporary path and reused for every file.
  const fs::path script = fs::temp_directory_path() / "sv_field_numbers_rows.py";
  FILE* f = std::fopen(script.c_str(), "w");
  ASSERT_NE(nullptr, f);
  std::fputs(kWidgetRows, f);
  std::fclose(f);
  int files = 0, widgets = 0, numbers = 0;
  for (const char* name : {"annotation-choice-widget.pdf", "annotation-tx3.pdf", "bug1675139.pdf",
                           "checkbox-bad-appearance.pdf", "issue14023.pdf", "issue15096.pdf", "issue16500.pdf",
                           "issue17064_readonly.pdf", "issue17492.pdf", "pr12828.pdf", "secHandler.pdf"}) {
    SCOPED_TRACE(name);
    const fs::path file = kCorpus / name;
    // Missing corpus files are passed over silently, so `files` can end below eleven.
    if (!fs::exists(file)) continue;
    std::vector<std::string> want;
    std::set<std::pair<std::string, std::string>> radioSeen;  // (page, group)
    std::istringstream rows(
        pdftest::RunShell("python3 " + pdftest::ShellQuoted(script.string()) + " " + pdftest::ShellQuoted(file.string()))
            .Out);
    for (std::string line; std::getline(rows, line);) {
      // Counts every row, including radio rows dropped below, so `widgets` can exceed `numbers`.
      ++widgets;
      const size_t a = line.find('\t'), b = line.rfind('\t');
      // The row splits at its first and last TAB into page, name and kind. A radio row is kept
      // only the first time its (page, name) pair appears: three widgets of group r on page 2 give
      // one row, but r on page 3 gives another.
      if (line.substr(b + 1) == "radio" && !radioSeen.insert({line.substr(0, a), line.substr(a + 1, b - a - 1)}).second)
        continue;
      want.push_back(line);
    }
    TvnExPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(file, "")) << name;
    std::vector<std::string> got;
    // Numbers are asked for from 1 upward until GetFormField returns null, so a gap in the
    // numbering ends the walk early.
    for (int32_t n = 1;; ++n) {
      std::unique_ptr<TvnFormField> field = doc.GetFormField(n);
      if (!field) break;
      got.push_back(std::to_string(field->PageNum()) + "\t" + field->GetQualifiedName() + "\t" +
                    KindName(field->GetFieldType()));
    }
    // Order counts: the component must number widgets in qpdf's page and annotation order.
    EXPECT_EQ(want, got);
    // The reported count must agree with the number of fields the walk found.
    EXPECT_EQ(static_cast<int32_t>(got.size()), doc.GetFormFieldCount());
    ++files;
    numbers += static_cast<int>(got.size());
  }
  fs::remove(script);
  std::printf("files %d widgets %d numbers %d\n", files, widgets, numbers);
}
