// Word gaps swept against the reference extractors: lines of four words
// set a given share of an em apart, in fonts whose space is none or 0.2 to
// 0.9 of an em, of four kinds (a standard 14 font drawn without a program,
// an embedded TrueType font, a Type 3 font, a composite font), all in one
// file that pdftotext and mutool each read once. Wherever the two read a
// gap alike (a word break or none), the search device reads it so too.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/command_support.h"
#include "pdf/content/vn_search_device.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/fonts/sfnt_builder.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_store.h"
#include "pdf/objects/vn_wide_string_list.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kWords = {"alpha", "beta", "gamma", "delta"};
// The words' letters with Helvetica's advances (thousandths of an em).
const std::map<char, int> kLetters = {{'a', 556}, {'b', 556}, {'d', 556}, {'e', 556}, {'g', 556},
                                      {'h', 556}, {'l', 222}, {'m', 833}, {'p', 556}, {'t', 278}};
const int kGaps[] = {50, 100, 150, 200, 250, 300, 350, 400, 450, 500};  // thousandths of an em
const int kSpaces[] = {0, 200, 250, 330, 560, 900};                     // 0: the font gives none
enum TKind { kStandard, kTrueType, kType3, kComposite };
const char* const kKindNames[] = {"standard 14", "embedded TrueType", "Type 3", "composite"};
constexpr double kSize = 12;

std::string Stream(const std::string& ADict, const std::string& AData) {
  return "<< " + ADict + " /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// Numbered objects from 1, added in order.
class TObjects {
 public:
  int Add(std::string ABody) {
    FBodies.push_back(std::move(ABody));
    return int(FBodies.size());
  }
  void Set(int ANumber, std::string ABody) { FBodies[size_t(ANumber - 1)] = std::move(ABody); }
  std::string Ref(int ANumber) const { return std::to_string(ANumber) + " 0 R"; }
  const std::vector<std::string>& Bodies() const { return FBodies; }

 private:
  std::vector<std::string> FBodies;
};

// /Widths from code 32 (with ASpace there) or, without a space, from "a".
std::string SimpleWidths(int ASpace) {
  const int first = ASpace ? 32 : 'a';
  std::string out = "/FirstChar " + std::to_string(first) + " /LastChar " + std::to_string('t') + " /Widths [";
  for (int code = first; code <= 't'; ++code) {
    auto it = kLetters.find(char(code));
    out += std::to_string(code == 32 ? ASpace : it == kLetters.end() ? 0 : it->second) + " ";
  }
  return out + "]";
}

// A TrueType program: glyph 1 a blank of ASpace thousandths (none when 0),
// then a box per letter, mapped from their Unicode values. AGlyphs gets
// each character's glyph.
std::string TrueTypeProgram(int ASpace, std::map<char, int>& AGlyphs) {
  using B = SfntBuilder;
  std::vector<int> advances = {500};
  std::vector<std::string> glyphs = {""};
  if (ASpace) {
    AGlyphs[' '] = int(advances.size());
    advances.push_back(ASpace);
    glyphs.push_back("");
  }
  for (const auto& [c, w] : kLetters) {
    AGlyphs[c] = int(advances.size());
    advances.push_back(w);
    glyphs.push_back(B::SimpleGlyph({{{30, 0, true}, {w - 30, 0, true}, {w - 30, 700, true}, {30, 700, true}}}));
  }
  B b;
  b.Table("head", B::Head(1000));
  b.Table("maxp", B::Maxp(uint16_t(advances.size())));
  b.Table("hhea", B::Hhea(uint16_t(advances.size())));
  std::string hmtx;
  for (int w : advances) {
    B::U16(hmtx, uint16_t(w));
    B::U16(hmtx, 0);
  }
  b.Table("hmtx", hmtx);
  b.Glyphs(glyphs);
  std::vector<B::Seg> segs;
  for (const auto& [c, g] : AGlyphs) segs.push_back({uint16_t(c), uint16_t(c), uint16_t(g - c)});
  b.Table("cmap", B::Cmap4(segs));
  return b.Build();
}

std::string Descriptor(TObjects& AObjects, const std::string& AName, const std::string& AProgram) {
  const int file = AObjects.Add(Stream("/Length1 " + std::to_string(AProgram.size()), AProgram));
  return "<< /Type /FontDescriptor /FontName /" + AName +
         " /Flags 32 /FontBBox [0 0 1000 700] /ItalicAngle 0 /Ascent 700 /Descent 0 /CapHeight 700 /StemV 80"
         " /FontFile2 " + AObjects.Ref(file) + " >>";
}

// The font of AKind whose space is ASpace; AGlyphs gets a composite font's
// glyph (its code) of each character, and stays empty for a simple font.
std::string Font(TObjects& AObjects, TKind AKind, int ASpace, std::map<char, int>& AGlyphs) {
  const std::string space = std::to_string(ASpace);
  switch (AKind) {
    case kStandard:
      return "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding " + SimpleWidths(ASpace) +
             " >>";
    case kTrueType: {
      const std::string program = TrueTypeProgram(ASpace, AGlyphs);
      AGlyphs.clear();
      const int descriptor = AObjects.Add(Descriptor(AObjects, "SweepSansNowhere", program));
      return "<< /Type /Font /Subtype /TrueType /BaseFont /SweepSansNowhere /Encoding /WinAnsiEncoding " +
             SimpleWidths(ASpace) + " /FontDescriptor " + AObjects.Ref(descriptor) + " >>";
    }
    case kType3: {
      // Each letter at its own code, its ink 60 thousandths narrower than
      // its advance.
      std::string procs, differences;
      for (const auto& [c, w] : kLetters) {
        const std::string ink = std::to_string(w - 30);
        const int proc =
            AObjects.Add(Stream("", std::to_string(w) + " 0 30 0 " + ink + " 700 d1 30 0 " + ink + " 700 re f"));
        procs += std::string("/") + c + " " + AObjects.Ref(proc) + " ";
        differences += " " + std::to_string(int(c)) + " /" + c;
      }
      if (ASpace) {
        procs += "/space " + AObjects.Ref(AObjects.Add(Stream("", space + " 0 0 0 0 0 d1"))) + " ";
        differences = " 32 /space" + differences;
      }
      return "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 700] /FontMatrix [0.001 0 0 0.001 0 0]"
             " /CharProcs << " + procs + ">> /Encoding << /Type /Encoding /Differences [" + differences + " ] >> " +
             SimpleWidths(ASpace) + " /Resources << >> >>";
    }
    case kComposite: {
      const std::string program = TrueTypeProgram(ASpace, AGlyphs);
      const int descriptor = AObjects.Add(Descriptor(AObjects, "SweepCidNowhere", program));
      std::string widths, map;
      for (const auto& [c, g] : AGlyphs) {
        widths += std::to_string(g) + " [" + std::to_string(c == ' ' ? ASpace : kLetters.at(c)) + "] ";
        char pair[32];
        std::snprintf(pair, sizeof pair, "<%04X> <%04X> ", unsigned(g), unsigned(c));
        map += pair;
      }
      const int cid = AObjects.Add(
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /SweepCidNowhere /CIDSystemInfo << /Registry (Adobe)"
          " /Ordering (Identity) /Supplement 0 >> /FontDescriptor " + AObjects.Ref(descriptor) +
          " /CIDToGIDMap /Identity /DW 1000 /W [" + widths + "] >>");
      const int toUnicode = AObjects.Add(
          Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <0000>"
                     " <FFFF> endcodespacerange " + std::to_string(AGlyphs.size()) + " beginbfchar " + map +
                     "endbfchar endcmap end end"));
      return "<< /Type /Font /Subtype /Type0 /BaseFont /SweepCidNowhere /Encoding /Identity-H /DescendantFonts [" +
             AObjects.Ref(cid) + "] /ToUnicode " + AObjects.Ref(toUnicode) + " >>";
    }
  }
  return {};
}

// A word as a string of the font: its letters, or a composite font's
// two-byte glyph codes.
std::string Written(const std::string& AWord, const std::map<char, int>& AGlyphs) {
  if (AGlyphs.empty()) return "(" + AWord + ")";
  std::string out = "<";
  for (char c : AWord) {
    char code[8];
    std::snprintf(code, sizeof code, "%04X", unsigned(AGlyphs.at(c)));
    out += code;
  }
  return out + ">";
}

// One page per kind, one line per space width and gap, in that order.
std::string SweepFile() {
  TObjects objects;
  objects.Add("<< /Type /Catalog /Pages 2 0 R >>");
  const int pages = objects.Add("");
  std::string kids;
  for (TKind kind : {kStandard, kTrueType, kType3, kComposite}) {
    std::string fonts, content = "BT\n";
    double y = 760;
    for (size_t s = 0; s < std::size(kSpaces); ++s) {
      std::map<char, int> glyphs;
      const int font = objects.Add("");
      objects.Set(font, Font(objects, kind, kSpaces[s], glyphs));
      fonts += "/S" + std::to_string(s) + " " + objects.Ref(font) + " ";
      for (int gap : kGaps) {
        content += "/S" + std::to_string(s) + " " + std::to_string(int(kSize)) + " Tf 1 0 0 1 40 " +
                   std::to_string(int(y)) + " Tm [";
        for (size_t w = 0; w < kWords.size(); ++w)
          content += (w ? " -" + std::to_string(gap) + " " : "") + Written(kWords[w], glyphs);
        content += "] TJ\n";
        y -= kSize;
      }
    }
    const int stream = objects.Add(Stream("", content + "ET"));
    kids += objects.Ref(objects.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                                    objects.Ref(stream) + " /Resources << /Font << " + fonts + ">> >> >>")) +
            " ";
  }
  objects.Set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count 4 >>");
  return pdftest::BuildPdf(objects.Bodies());
}

// Per gap of a line of the sweep's words, whether a blank stands there;
// none when the line holds other text.
std::optional<std::vector<bool>> Breaks(const std::string& ALine) {
  std::istringstream in(ALine);
  std::string joined, token;
  std::vector<size_t> ends;
  while (in >> token) {
    joined += token;
    ends.push_back(joined.size());
  }
  std::string words;
  std::vector<bool> out;
  for (const std::string& w : kWords) {
    if (!words.empty()) out.push_back(std::find(ends.begin(), ends.end(), words.size()) != ends.end());
    words += w;
  }
  if (joined != words) return std::nullopt;
  return out;
}

// The non-blank lines of each page of a tool's text (pages end with a form
// feed).
std::vector<std::vector<std::string>> PagesOf(const std::string& AText) {
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  auto endLine = [&] {
    if (line.find_first_not_of(" \t\r") != std::string::npos) pages.back().push_back(line);
    line.clear();
  };
  for (char c : AText) {
    if (c == '\n') {
      endLine();
    } else if (c == '\f') {
      endLine();
      pages.emplace_back();
    } else {
      line.push_back(c);
    }
  }
  endLine();
  return pages;
}

// A line of ours as the tools' text: the sweep's words are ASCII.
std::string Ascii(const std::u16string& AText) {
  std::string out;
  for (char16_t c : AText) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

std::string Shown(const std::optional<std::vector<bool>>& ABreaks) {
  if (!ABreaks) return "other text";
  std::string out;
  for (bool b : *ABreaks) out += b ? "break " : "join ";
  return out;
}

TEST(WordGapSweep, AgreesWithBothReferenceExtractorsWhereTheyAgree) {
  for (const char* tool : {"pdftotext", "mutool"})
    if (!pdftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::string pdf = SweepFile();
  const fs::path file = fs::temp_directory_path() / ("sv_word_gap_sweep_" + std::to_string(::getpid()) + ".pdf");
  std::ofstream(file, std::ios::binary) << pdf;
  const std::string quoted = pdftest::ShellQuoted(file.string());
  const auto poppler = PagesOf(pdftest::RunShell("pdftotext -enc UTF-8 " + quoted + " - 2>/dev/null").Out);
  const auto mupdf = PagesOf(pdftest::RunShell("mutool draw -q -F txt -o - " + quoted + " 2>/dev/null").Out);
  fs::remove(file);

  TvnPDDocument doc;
  doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdf)));
  size_t compared = 0, total = 0;
  std::string misses;
  for (int kind = 0; kind < 4; ++kind) {
    TvnWideStringList lines;
    TvnSearchDevice dev(&lines);
    doc.DisplayPage(&dev, kind + 1, 72, 72, 0, true, false, false, false);
    size_t row = 0;
    for (int space : kSpaces)
      for (int gap : kGaps) {
        auto lineOf = [&](const std::vector<std::vector<std::string>>& APages) -> std::optional<std::vector<bool>> {
          const size_t page = size_t(kind);
          if (page >= APages.size() || row >= APages[page].size()) return std::nullopt;
          return Breaks(APages[page][row]);
        };
        const auto p = lineOf(poppler), m = lineOf(mupdf);
        const auto ours = int(row) < lines.GetCount() ? Breaks(Ascii(lines.Get(int(row)))) : std::nullopt;
        bool missed = false;
        for (size_t g = 0; g + 1 < kWords.size(); ++g) {
          ++total;
          if (!p || !m || (*p)[g] != (*m)[g]) continue;
          ++compared;
          missed = missed || !ours || (*ours)[g] != (*p)[g];
        }
        if (missed)
          misses += std::string(kKindNames[kind]) + ", space " + std::to_string(space) + ", gap " +
                    std::to_string(gap) + ": pdftotext " + Shown(p) + "mutool " + Shown(m) + "ours " + Shown(ours) +
                    "\n";
        ++row;
      }
  }
  EXPECT_TRUE(misses.empty()) << "lines read otherwise than both references read them:\n" << misses;
  // The references read the file: most gaps are read alike by both.
  EXPECT_GT(compared, total * 3 / 4) << compared << " of " << total << " gaps compared";
  std::printf("word gaps read alike by both references: %zu of %zu\n", compared, total);
}

}  // namespace
