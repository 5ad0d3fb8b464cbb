#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Builds small sfnt programs for tests: tables by tag, written with a
// correct directory (checksums left 0).
class SfntBuilder {
 public:
  static void U16(std::string& s, uint32_t v) {
    s.push_back(char(v >> 8));
    s.push_back(char(v));
  }
  static void U32(std::string& s, uint32_t v) {
    U16(s, v >> 16);
    U16(s, v & 0xFFFF);
  }
  void Table(const std::string& ATag, std::string AData) { FTables[ATag] = std::move(AData); }
  std::string Build() const {
    std::string out;
    U32(out, 0x00010000);
    U16(out, uint16_t(FTables.size()));
    U16(out, 0);
    U16(out, 0);
    U16(out, 0);
    uint32_t offset = 12 + 16 * uint32_t(FTables.size());
    std::string body;
    for (const auto& [tag, data] : FTables) {
      out += tag;
      U32(out, 0);
      U32(out, offset + uint32_t(body.size()));
      U32(out, uint32_t(data.size()));
      body += data;
      while (body.size() % 4) body.push_back('\0');
    }
    return out + body;
  }

  // head with units per em and long loca offsets.
  static std::string Head(uint16_t AUnitsPerEm) {
    std::string s;
    U32(s, 0x00010000);
    U32(s, 0x00018000);
    U32(s, 0);
    U32(s, 0x5F0F3CF5);
    U16(s, 0);
    U16(s, AUnitsPerEm);
    s.append(16, '\0');
    for (int i = 0; i < 4; ++i) U16(s, 0);
    U16(s, 0);
    U16(s, 8);
    U16(s, 2);
    U16(s, 1);  // long loca
    U16(s, 0);
    return s;
  }
  // hhea with every metric 0 but the number of horizontal metrics.
  static std::string Hhea(uint16_t AHMetrics) {
    std::string s;
    U32(s, 0x00010000);
    for (int i = 0; i < 15; ++i) U16(s, 0);
    U16(s, AHMetrics);
    return s;
  }
  static std::string Maxp(uint16_t AGlyphs) {
    std::string s;
    U32(s, 0x00010000);
    U16(s, AGlyphs);
    for (int i = 0; i < 13; ++i) U16(s, i == 1 ? 7 : 0);  // MaxContours = 7
    return s;
  }
  // A simple glyph from contours of (x, y, onCurve) points (words for all
  // coordinates).
  struct Pt {
    int x, y;
    bool on;
  };
  static std::string SimpleGlyph(const std::vector<std::vector<Pt>>& AContours) {
    std::string s;
    U16(s, uint16_t(AContours.size()));
    for (int i = 0; i < 4; ++i) U16(s, 0);
    int end = -1;
    std::vector<Pt> all;
    for (const auto& c : AContours) {
      end += int(c.size());
      U16(s, uint16_t(end));
      all.insert(all.end(), c.begin(), c.end());
    }
    U16(s, 0);
    for (const auto& p : all) s.push_back(char(p.on ? 1 : 0));
    int px = 0, py = 0;
    for (const auto& p : all) {
      U16(s, uint16_t(int16_t(p.x - px)));
      px = p.x;
    }
    for (const auto& p : all) {
      U16(s, uint16_t(int16_t(p.y - py)));
      py = p.y;
    }
    return s;
  }
  // Glyph data for every glyph; builds glyf and a long loca.
  void Glyphs(const std::vector<std::string>& AGlyphs) {
    std::string glyf, loca;
    for (const auto& g : AGlyphs) {
      U32(loca, uint32_t(glyf.size()));
      glyf += g;
      while (glyf.size() % 4) glyf.push_back('\0');
    }
    U32(loca, uint32_t(glyf.size()));
    Table("glyf", glyf);
    Table("loca", loca);
  }
  // A cmap with one (3,1) format-4 subtable of the given segments
  // (start, end, delta) plus the final 0xFFFF segment.
  struct Seg {
    uint16_t start, end, delta;
  };
  static std::string Cmap4(const std::vector<Seg>& ASegs, uint16_t APlatform = 3, uint16_t AEncoding = 1) {
    std::vector<Seg> segs = ASegs;
    segs.push_back({0xFFFF, 0xFFFF, 1});
    std::string sub;
    uint16_t n = uint16_t(segs.size());
    U16(sub, 4);
    U16(sub, uint16_t(16 + 8 * n));
    U16(sub, 0);
    U16(sub, 2 * n);
    U16(sub, 0);
    U16(sub, 0);
    U16(sub, 0);
    for (auto& g : segs) U16(sub, g.end);
    U16(sub, 0);
    for (auto& g : segs) U16(sub, g.start);
    for (auto& g : segs) U16(sub, g.delta);
    for (size_t i = 0; i < segs.size(); ++i) U16(sub, 0);
    std::string s;
    U16(s, 0);
    U16(s, 1);
    U16(s, APlatform);
    U16(s, AEncoding);
    U32(s, 12);
    return s + sub;
  }

 private:
  std::map<std::string, std::string> FTables;
};
