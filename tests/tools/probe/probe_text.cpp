// pdf_probe commands over a page's text:
//   text FILE [RANGE] [--format] [--pagebreak] [--trim] [--rects]
//                        the component's text extraction of the pages of
//                        RANGE (all by default) as UTF-8 lines (72 dpi, the
//                        media box, no annotations); --format: formatting mode
//                        (columns kept apart by spaces and tabs);
//                        --pagebreak: a form-feed line after each page;
//                        --trim: spaces dropped; --rects: each line as a
//                        listing record, its text then one field per
//                        glyph rectangle "x0 y0 x1 y1" (points, top-left
//                        origin of the media box, y downwards)
//   savetext IN OUT [RANGE] [--trim]
//                        the component's save as text of the pages of
//                        RANGE (all by default) into OUT: formatted lines,
//                        "Page N" before each page, UTF-16LE, CR LF;
//                        --trim: spaces dropped
//   search FILE TEXT [--case] [--word]
//                        per hit, over all pages in page order: page, then
//                        the hit's box "x0 y0 x1 y1" in points from the
//                        top-left corner of the media box (the component's
//                        BoundingRect x 3/4)
//   region FILE PAGE L T R B
//                        the component's GetText of the rectangle (points,
//                        top-left origin): one record per line it covers
// text, search and region list what they read, savetext writes it, then
// they tell the first page they could not read whole (its first drawing
// error, as render tells it) with "error: page N: " on standard error and
// exit 1.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <cmath>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/content/vn_line_analyzer.h"
#include "pdf/content/vn_text_export.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_wide_string_list.h"
#include "pdf/fonts/vn_glyph_resolver.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_methods.h"

#include "tests/tools/probe/probe_command.h"
#include "tests/tools/probe/probe_support.h"

namespace {

using probe::Utf8;

using probe::PageReadResult;

// One listing record per line: its text, then with ARects one field per
// glyph rectangle "x0 y0 x1 y1".
void PrintLines(const TvnWideStringList& ALines, bool ARects) {
  for (int i = 0; i < ALines.GetCount(); ++i) {
    std::string text = Utf8(ALines.Get(i));
    if (!ARects) {
      std::printf("%s\n", text.c_str());
      continue;
    }
    std::string record = probe::Field(text);
    if (auto* line = dynamic_cast<TvnLine*>(ALines.vnGetObject(i))) {
      for (int32_t k = 0; k < line->GetRectSize(); ++k) {
        const TvnPDRect* r = line->GetRect(k);
        if (!r) continue;
        record += "\t" + vnMethods::FormatNumber(r->Left()) + " " + vnMethods::FormatNumber(r->Top()) + " " +
                  vnMethods::FormatNumber(r->Right()) + " " + vnMethods::FormatNumber(r->Bottom());
      }
    }
    std::printf("%s\n", record.c_str());
  }
}

int Text(probe::TProbeArgs& AArgs) {
  const bool format = AArgs.TakeFlag("format");
  const bool pagebreak = AArgs.TakeFlag("pagebreak");
  const bool trim = AArgs.TakeFlag("trim");
  const bool rects = AArgs.TakeFlag("rects");
  AArgs.ExpectNoOptions();
  if (AArgs.Count() < 1 || AArgs.Count() > 2) throw probe::TUsageError{};
  const std::string range = AArgs.Count() == 2 ? AArgs[1] : std::string();
  if (!trim) {
    // The component's text extraction, page breaks included.
    TvnPDFDocument doc;
    doc.LoadFromFile(AArgs[0], AArgs.Password());
    std::unique_ptr<TvnWideStringList> lines = doc.ExtractText(range, format, pagebreak);
    PrintLines(*lines, rects);
    return PageReadResult(doc.PageReadErrors());
  }
  // Spaces trimmed: the export device as the component's save as text
  // drives it, one page at a time.
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  const TvnPageNumbers pages = ParsePageRange(range, doc.GetPageCount());
  TvnPDFDocument names;
  // One resolver for the document: each font's program is chosen once.
  auto resolver = std::make_shared<TvnGlyphResolver>();
  std::map<int32_t, std::string> errors;
  for (int32_t n : pages) {
    TvnWideStringList lines;
    {
      TvnTextExport dev(&lines, format);
      dev.SetTrimSpaces(trim);
      dev.SetFontList(&names.FontNameMap());
      dev.SetGlyphResolver(resolver);
      doc.DisplayPage(&dev, n, 72, 72, 0, true, false, false, false);
      if (dev.DrawingErrors() > 0) errors.emplace(n, dev.FirstDrawingError());
    }
    PrintLines(lines, rects);
    if (pagebreak) std::printf("\f\n");
  }
  return PageReadResult(errors);
}

int SaveText(probe::TProbeArgs& AArgs) {
  const bool trim = AArgs.TakeFlag("trim");
  AArgs.ExpectNoOptions();
  if (AArgs.Count() < 2 || AArgs.Count() > 3) throw probe::TUsageError{};
  TvnPDFDocument doc;
  doc.LoadFromFile(AArgs[0], AArgs.Password());
  doc.SaveAsText(std::filesystem::path(AArgs[1]), AArgs.Count() == 3 ? AArgs[2] : std::string(), true, trim);
  return PageReadResult(doc.PageReadErrors());
}

std::u16string Utf16(const std::string& AText) {
  std::u16string out;
  for (size_t i = 0; i < AText.size();) {
    const auto b = uint8_t(AText[i]);
    uint32_t c = 0xFFFD;
    size_t n = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b >> 5) == 6 && i + 1 < AText.size()) {
      c = ((b & 0x1Fu) << 6) | (uint8_t(AText[i + 1]) & 0x3Fu), n = 2;
    } else if ((b >> 4) == 14 && i + 2 < AText.size()) {
      c = ((b & 0x0Fu) << 12) | ((uint8_t(AText[i + 1]) & 0x3Fu) << 6) | (uint8_t(AText[i + 2]) & 0x3Fu), n = 3;
    } else if ((b >> 3) == 30 && i + 3 < AText.size()) {
      c = ((b & 0x07u) << 18) | ((uint8_t(AText[i + 1]) & 0x3Fu) << 12) | ((uint8_t(AText[i + 2]) & 0x3Fu) << 6) |
          (uint8_t(AText[i + 3]) & 0x3Fu);
      n = 4;
    }
    i += n;
    if (c >= 0x10000 && c <= 0x10FFFF) {
      out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(c < 0x10000 ? c : 0xFFFD));
    }
  }
  return out;
}

std::string PointsBox(const TvnIntRectangle& ARect) {
  return probe::Number(ARect.Left * 0.75) + " " + probe::Number(ARect.Top * 0.75) + " " +
         probe::Number(ARect.Right * 0.75) + " " + probe::Number(ARect.Bottom * 0.75);
}

int Search(probe::TProbeArgs& AArgs) {
  TvnSearchTypes options = 0;
  if (AArgs.TakeFlag("case")) options |= SearchTypes({stCaseSensitive});
  if (AArgs.TakeFlag("word")) options |= SearchTypes({stWholeWord});
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 2) throw probe::TUsageError{};
  TvnPDFDocument doc;
  doc.LoadFromFile(AArgs[0], AArgs.Password());
  TvnSearchList hits;
  doc.SearchAll(Utf16(AArgs[1]), options, hits, 1);
  for (const auto& [line, e] : hits)
    probe::PrintRecord({std::to_string(e->PageNum()), PointsBox(e->BoundingRect())});
  return PageReadResult(doc.PageReadErrors());
}

int Region(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 6) throw probe::TUsageError{};
  TvnPDFDocument doc;
  doc.LoadFromFile(AArgs[0], AArgs.Password());
  const int32_t page = probe::PageArg(AArgs[1]);
  double v[4];
  for (int i = 0; i < 4; ++i) {
    static const char* const kNames[] = {"L", "T", "R", "B"};
    v[i] = probe::NumberArg(AArgs[size_t(2 + i)], kNames[i]);
    if (std::fabs(v[i]) > 1e7) throw probe::TUsageError{std::string(kNames[i]) + ": not a page coordinate: '" + AArgs[size_t(2 + i)] + "'"};
  }
  // Points to the display pixels the component takes.
  const TvnIntRectangle region{int32_t(std::floor(v[0] * 4 / 3)), int32_t(std::floor(v[1] * 4 / 3)),
                               int32_t(std::ceil(v[2] * 4 / 3)), int32_t(std::ceil(v[3] * 4 / 3))};
  if (page < 1 || page > doc.GetPageCount()) throw probe::TUsageError{"no page " + AArgs[1]};
  TvnSearchList lines;
  doc.GetText(page, region, lines);
  for (const auto& [text, e] : lines) probe::PrintRecord({probe::Field(Utf8(text))});
  return PageReadResult(doc.PageReadErrors());
}

const probe::TProbeRegistrar kSearch("search", "search FILE TEXT [--case] [--word]", Search);
const probe::TProbeRegistrar kRegion("region", "region FILE PAGE L T R B", Region);
const probe::TProbeRegistrar kText("text", "text FILE [RANGE] [--format] [--pagebreak] [--trim] [--rects]", Text);
const probe::TProbeRegistrar kSaveText("savetext", "savetext IN OUT [RANGE] [--trim]", SaveText);

}  // namespace
