// "pdf_probe fill" on the corpus form files, saved without
// NeedAppearances so that readers draw the appearances we made: qpdf
// --check is clean, pdftotext reads the new values, and each page passes
// render_check (the rendering metric against pdftoppm, then mutool).
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"

namespace fs = std::filesystem;
using pdftest::RunShell;
using pdftest::ShellQuoted;

namespace {

TEST(ProbeFillRender, FilledFormsDrawAsReadersDrawThem) {
  const fs::path corpus = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
  const fs::path probe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
  const fs::path check = fs::path(SV_BINARY_DIR) / "bin" / "render_check";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus under " << corpus;
  if (!fs::exists(probe) || !fs::exists(check)) GTEST_SKIP() << "pdf_probe or render_check is not built";
  if (RunShell("command -v qpdf && command -v pdftotext && command -v pdftoppm").Status != 0)
    GTEST_SKIP() << "qpdf, pdftotext or pdftoppm is not installed";
  const fs::path dir = fs::temp_directory_path() / ("sv_fill_render_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct TCase {
    const char* File;
    std::vector<std::string> Values;  // NAME=VALUE
    std::vector<std::string> Texts;   // what pdftotext must find
  } cases[] = {
      {"pr12828.pdf", {"TextWithAutoFontSize=Filled", "FontColorRed=Red (1)"}, {"Filled", "Red (1)"}},
      // Text fields turned 90, 180, 270 and 0 degrees, a check box, a combo box.
      {"bug1675139.pdf",
       {"Text1=ninety", "Text2=oneeighty", "Text3=twoseventy", "Text4=zero", "C2=Yes", "C5=B"},
       {"ninety", "oneeighty", "twoseventy", "zero"}},
      // Text, check box, list, combo and radio.
      {"issue15096.pdf",
       {"name=Jane", "value1=12", "checkbox=Yes", "List Box8=item2", "Dropdown9=value1", "Group1=Choice1"},
       {"Jane", "12", "value1"}},
      {"annotation-tx3.pdf", {"Text2=One line"}, {"One line"}},
  };
  std::string outputs;
  int files = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const fs::path in = corpus / c.File;
    if (!fs::exists(in)) continue;
    const fs::path out = dir / c.File;
    std::string args;
    for (const std::string& v : c.Values) args += " " + ShellQuoted(v);
    const auto fill = RunShell(ShellQuoted(probe.string()) + " fill " + ShellQuoted(in.string()) + " " +
                               ShellQuoted(out.string()) + args + " 2>&1");
    ASSERT_EQ(fill.Status, 0) << fill.Out;
    EXPECT_NE(RunShell("qpdf --check " + ShellQuoted(out.string()) + " 2>&1").Out.find("No syntax or stream"),
              std::string::npos);
    // No NeedAppearances: readers draw our appearance streams.
    EXPECT_EQ(RunShell("qpdf --json " + ShellQuoted(out.string())).Out.find("/NeedAppearances"), std::string::npos);
    const std::string text = RunShell("pdftotext " + ShellQuoted(out.string()) + " -").Out;
    for (const std::string& t : c.Texts) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
    outputs += " " + ShellQuoted(out.string());
    ++files;
  }
  if (files == 0) {
    fs::remove_all(dir);
    GTEST_SKIP() << "none of the form files is in the corpus";
  }
  const auto render = RunShell(ShellQuoted(check.string()) + " --cache " + ShellQuoted((dir / "cache").string()) +
                               outputs + " 2>&1");
  EXPECT_NE(render.Out.find(std::to_string(files) + " of " + std::to_string(files) + " pass"), std::string::npos)
      << render.Out;
  fs::remove_all(dir);
}

}  // namespace
