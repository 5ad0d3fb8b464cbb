// pdf_probe commands over a page's text:
//   text FILE [RANGE] [--format] [--pagebreak] [--trim] [--rects]
//                        the text export of the pages of RANGE (all by
//                        default) as UTF-8 lines, each page run as the
//                        component's text road runs it (72 dpi, the media
//                        box, no annotations); --format: formatting mode
//                        (columns kept apart by spaces and tabs);
//                        --pagebreak: a form-feed line after each page;
//                        --trim: spaces dropped; --rects: each line as a
//                        listing record, its text then one field per
//                        glyph rectangle "x0 y0 x1 y1" (points, top-left
//                        origin of the media box, y downwards)
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/content/vn_line_analyzer.h"
#include "pdf/content/vn_text_export.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_wide_string_list.h"
#include "pdf/fonts/vn_glyph_resolver.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_methods.h"

#include "tests/tools/probe/probe_command.h"

namespace {

std::string Utf8(const std::u16string& AText) {
  std::string out;
  for (size_t i = 0; i < AText.size(); ++i) {
    uint32_t c = AText[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

int Text(probe::TProbeArgs& AArgs) {
  const bool format = AArgs.TakeFlag("format");
  const bool pagebreak = AArgs.TakeFlag("pagebreak");
  const bool trim = AArgs.TakeFlag("trim");
  const bool rects = AArgs.TakeFlag("rects");
  if (AArgs.Count() < 1 || AArgs.Count() > 2) throw probe::TUsageError{};
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  const TvnPageNumbers pages = ParsePageRange(AArgs.Count() == 2 ? AArgs[1] : std::string(), doc.GetPageCount());
  // One resolver for the document: each font's program is chosen once.
  auto resolver = std::make_shared<TvnGlyphResolver>();
  for (int32_t n : pages) {
    TvnWideStringList lines;
    {
      TvnTextExport dev(&lines, format);
      dev.SetTrimSpaces(trim);
      dev.SetGlyphResolver(resolver);
      doc.DisplayPage(&dev, n, 72, 72, 0, true, false, false, false);
    }
    for (int i = 0; i < lines.GetCount(); ++i) {
      std::string text = Utf8(lines.Get(i));
      if (!rects) {
        std::printf("%s\n", text.c_str());
        continue;
      }
      std::string record = probe::Field(text);
      if (auto* line = dynamic_cast<TvnLine*>(lines.vnGetObject(i))) {
        for (int32_t k = 0; k < line->GetRectSize(); ++k) {
          const TvnPDRect* r = line->GetRect(k);
          if (!r) continue;
          record += "\t" + vnMethods::FormatNumber(r->Left()) + " " + vnMethods::FormatNumber(r->Top()) + " " +
                    vnMethods::FormatNumber(r->Right()) + " " + vnMethods::FormatNumber(r->Bottom());
        }
      }
      std::printf("%s\n", record.c_str());
    }
    if (pagebreak) std::printf("\f\n");
  }
  return 0;
}

const probe::TProbeRegistrar kText("text", "text FILE [RANGE] [--format] [--pagebreak] [--trim] [--rects]", Text);

}  // namespace
