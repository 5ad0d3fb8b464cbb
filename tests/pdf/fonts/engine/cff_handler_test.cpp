#include <gtest/gtest.h>

#include "pdf/fonts/cff_builder.h"
#include "pdf/fonts/engine/vn_cff.h"
#include "pdf/fonts/engine/vn_cff_handler.h"
#include "pdf/fonts/engine/vn_charstrings.h"
#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/objects/vn_base_stream.h"

namespace {

using namespace cff_builder;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Interprets a Type 2 charstring with optional subroutine INDEXes.
TvnPathList Run2(const std::string& ACharString, const TvnCFFIndex* ALocal = nullptr,
                 const TvnCFFIndex* AGlobal = nullptr) {
  TvnCharStringContext ctx;
  ctx.Type2 = true;
  ctx.LocalSubrs = ALocal;
  ctx.GlobalSubrs = AGlobal;
  TvnPathList out;
  TvnType1Glyphs(ctx).GetTwoArrLists(out, B(ACharString));
  return out;
}

TvnCFFIndex MakeIndex(const std::vector<std::string>& AItems) {
  TvnCFFHeaderAndIndexReader r;
  TvnByteArrayReader reader(B(Index(AItems)));
  return *r.ReadIndexData(reader);
}

// --- DICT, INDEX and tables ----------------------------------------------------

TEST(CFFDict, OperandsAndOperators) {
  struct Case {
    std::string Bytes;
    double Value;
  } cases[] = {{"\x20", -107},        {"\x8b", 0},       {"\xf6", 107},      {std::string("\xf7\x00", 2), 108},
               {"\xfe\xff", -1131},   {"\x1c\xff\x9c", -100}, {"\x1d\xff\xff\xff\xff", -1},
               {"\x1e\x2a\x5f", 2.5}, {"\x1e\xe1\xc2\xff", -0.01}};
  TvnCFFHeaderAndIndexReader r;
  for (const auto& c : cases) {
    auto d = r.ReadDictData(B(c.Bytes + Op(13)));
    ASSERT_EQ(d->FDictEntries.size(), 1u);
    EXPECT_NEAR(d->FDictEntries[0].GetOperand(0), c.Value, 1e-9);
    EXPECT_EQ(d->FDictEntries[0].FName, "UniqueID");
  }
  auto d = r.ReadDictData(B(N(1) + Op(1207) + N(2) + Op(1230) + N(3) + Op(1215) + N(4) + Op(1207)));
  ASSERT_EQ(d->FDictEntries.size(), 4u);
  EXPECT_EQ(d->FDictEntries[0].FKey, 127);
  EXPECT_EQ(d->FDictEntries[1].FName, "ROS");
  EXPECT_EQ(d->FDictEntries[2].FName, "");  // 12 15 has no operator
  EXPECT_EQ(d->GetEntry("FontMatrix")->GetOperand(0), 4);  // the later entry
  EXPECT_EQ(d->GetEntry("Private"), nullptr);
  // A lone end nibble is no number.
  EXPECT_THROW(r.ReadDictData(B("\x1e\xff" + Op(13))), EFontFormatError);
  EXPECT_THROW(r.ReadDictData(B("\x1e\x11")), EFontFormatError);  // cut off
}

TEST(CFFIndex, StructureIsCheckedAgainstTheData) {
  TvnCFFHeaderAndIndexReader r;
  TvnByteArrayReader empty(B(std::string("\0\0\x07", 3)));
  EXPECT_EQ(r.ReadIndexData(empty)->Count(), 0);
  EXPECT_EQ(empty.GetFilePointer(), 2);  // count 0: two bytes

  TvnCFFIndex two = MakeIndex({"ab", "c"});
  EXPECT_EQ(two.GetBytes(1), B("c"));
  EXPECT_TRUE(two.GetBytes1(2).empty());
  EXPECT_THROW(two.GetBytes(2), EFontFormatError);

  const std::string bad[] = {
      std::string("\0\1\0\1\1", 5),              // offSize 0
      std::string("\0\1\5\0\0\0\0\1\0\0\0\0\2x", 14),  // offSize 5
      std::string("\0\2\1\1\3\2xy", 8),          // offsets fall
      std::string("\0\1\1\2\3xy", 7),            // first offset is not 1
      std::string("\0\1\1\1\x40xy", 7),          // data shorter than the offsets say
      std::string("\xff\xff\4\0\0\0\1", 7),      // 65535 objects, offsets cut off
      std::string("\0", 1),                      // count cut off
  };
  for (const auto& b : bad) {
    TvnByteArrayReader reader(B(b));
    EXPECT_THROW(r.ReadIndexData(reader), EFontFormatError) << ::testing::PrintToString(B(b));
  }
}

TEST(CFFTables, StandardStringsCharsetsAndEncodings) {
  EXPECT_EQ(TvnCFFStandardStrings::GetName(0), ".notdef");
  EXPECT_EQ(TvnCFFStandardStrings::GetName(103), "currency");
  EXPECT_EQ(TvnCFFStandardStrings::GetName(105), "quotedblleft");
  EXPECT_EQ(TvnCFFStandardStrings::GetName(107), "guilsinglleft");
  EXPECT_EQ(TvnCFFStandardStrings::GetName(113), "daggerdbl");
  EXPECT_EQ(TvnCFFStandardStrings::GetName(390), "Semibold");
  EXPECT_EQ(TvnCFFStandardStrings::GetName(391), "");
  TvnCFFISOAdobeCharset iso;
  EXPECT_EQ(iso.GetSIDNamePairs().size(), 228u);
  EXPECT_EQ(iso.GetSIDNamePairs()[164].second, "registered");
  EXPECT_EQ(iso.GetSIDNamePairs()[227].second, "zcaron");
  TvnCFFExpertCharset expert;
  EXPECT_EQ(expert.GetSIDNamePairs().size(), 165u);
  EXPECT_EQ(expert.GetSIDNamePairs()[0].second, "space");
  EXPECT_EQ(expert.GetSIDNamePairs()[1].second, "exclamsmall");
  TvnCFFExpertSubsetCharset subset;
  EXPECT_EQ(subset.GetSIDNamePairs().size(), 86u);
  EXPECT_EQ(subset.GetSIDNamePairs()[1].second, "dollaroldstyle");
  TvnCFFStandardEncoding std;
  EXPECT_EQ(std.GetSID(32), 1);
  EXPECT_EQ(std.GetSID(65), 34);
  EXPECT_EQ(std.GetSID(0), 0);
  TvnCFFExpertEncoding exp;
  EXPECT_EQ(exp.GetSID(32), 1);
  EXPECT_EQ(exp.GetSID(255), 378);
  EXPECT_EQ(TvnCFFStandardStrings::GetName(378), "Ydieresissmall");
  // The later pair of a code wins; the earlier pair of a name.
  TvnCFFEncoding e;
  e.Add(5, 1);
  e.Add(5, 2);
  EXPECT_EQ(e.GetSID(5), 2);
  TvnCFFCharset c;
  c.Add(7, "x");
  c.Add(8, "x");
  EXPECT_EQ(c.GetSID("x"), 7);
}

// --- Charstrings ---------------------------------------------------------------

TEST(Type2CharStrings, WidthHintsAndMasks) {
  // rmoveto with a width in front.
  auto a = Run2(N(720) + N(100) + N(200) + Op(21) + Op(14));
  ASSERT_EQ(a.Commands.size(), 2u);
  EXPECT_EQ(a.Coords, (std::vector<double>{100, 200}));
  // 3 stems: a mask of one byte; 9 stems: two bytes. The line after the
  // mask must be read as it stands.
  auto masked = [](int stems) {
    std::string s = N(0) + N(10);
    for (int i = 1; i < stems; ++i) s += N(20) + N(10);
    s += Op(18) + Op(19) + std::string(size_t((stems + 7) / 8), '\xff');
    return Run2(s + N(0) + N(0) + Op(21) + N(5) + N(6) + Op(5) + Op(14));
  };
  for (int stems : {3, 8, 9, 17}) {
    auto m = masked(stems);
    EXPECT_EQ(m.Coords, (std::vector<double>{0, 0, 5, 6})) << stems;
  }
  // hstem with 4 operands, vstem with 2, then hintmask: 3 hints, 1 byte.
  auto h = Run2(N(0) + N(1) + N(2) + N(3) + Op(1) + N(0) + N(1) + Op(3) + Op(19) + "\x80" + N(1) + N(2) + Op(21) +
                Op(14));
  EXPECT_EQ(h.Coords, (std::vector<double>{1, 2}));
  // hintmask with operands: an implied vstem (odd count: a width first).
  auto w = Run2(N(500) + N(0) + N(1) + Op(19) + "\x80" + N(3) + N(4) + Op(21) + Op(14));
  EXPECT_EQ(w.Coords, (std::vector<double>{3, 4}));
  // 16.16 numbers.
  auto f = Run2(N(0) + std::string("\xff\xff\xfe\x80\x00", 5) + Op(21) + Op(14));
  EXPECT_EQ(f.Coords, (std::vector<double>{0, -1.5}));
}

TEST(Type2CharStrings, FlexFamilyEndsWhereItShould) {
  struct Case {
    const char* Name;
    std::string Ops;
    double EndX, EndY;
  } cases[] = {
      {"flex", N(1) + N(2) + N(3) + N(4) + N(5) + N(6) + N(7) + N(8) + N(9) + N(10) + N(11) + N(12) + N(50) + Op(1235),
       100 + 1 + 3 + 5 + 7 + 9 + 11, 200 + 2 + 4 + 6 + 8 + 10 + 12},
      {"hflex", N(10) + N(20) + N(30) + N(40) + N(50) + N(60) + N(70) + Op(1234), 100 + 10 + 20 + 40 + 50 + 60 + 70,
       200},
      {"hflex1", N(10) + N(5) + N(20) + N(30) + N(40) + N(50) + N(60) + N(-7) + N(70) + Op(1236),
       100 + 10 + 20 + 40 + 50 + 60 + 70, 200},
      // Mostly horizontal: the last operand is an x step, y returns.
      {"flex1 h", N(10) + N(1) + N(10) + N(1) + N(10) + N(1) + N(10) + N(1) + N(10) + N(1) + N(9) + Op(1237), 159,
       200},
      // Mostly vertical: the last operand is a y step, x returns.
      {"flex1 v", N(1) + N(10) + N(1) + N(10) + N(1) + N(10) + N(1) + N(10) + N(1) + N(10) + N(9) + Op(1237), 100,
       259},
  };
  for (const auto& c : cases) {
    auto out = Run2(N(100) + N(200) + Op(21) + c.Ops + Op(14));
    ASSERT_EQ(out.Commands.size(), 4u) << c.Name;  // moveto, two curves, closepath
    EXPECT_EQ(out.Commands[1], pcCurveTo);
    EXPECT_DOUBLE_EQ(out.Coords.end()[-2], c.EndX) << c.Name;
    EXPECT_DOUBLE_EQ(out.Coords.end()[-1], c.EndY) << c.Name;
  }
}

TEST(Type2CharStrings, SubroutineBiasBoundaries) {
  // The subroutine at index 0 draws; every other one only returns.
  struct Case {
    int Count, Bias;
  } cases[] = {{1239, 107}, {1240, 1131}, {33899, 1131}, {33900, 32768}};
  for (const auto& c : cases) {
    std::vector<std::string> subrs(size_t(c.Count), Op(11));
    subrs[0] = N(5) + N(6) + Op(5) + Op(11);
    TvnCFFIndex index = MakeIndex(subrs);
    auto local = Run2(N(0) + N(0) + Op(21) + N(-c.Bias) + Op(10) + Op(14), &index);
    EXPECT_EQ(local.Coords, (std::vector<double>{0, 0, 5, 6})) << c.Count;
    auto global = Run2(N(0) + N(0) + Op(21) + N(-c.Bias) + Op(29) + Op(14), nullptr, &index);
    EXPECT_EQ(global.Coords, (std::vector<double>{0, 0, 5, 6})) << c.Count;
    // One below the bias is before the first subroutine: nothing happens.
    auto outside = Run2(N(0) + N(0) + Op(21) + N(-c.Bias - 1) + Op(10) + Op(14), &index);
    EXPECT_EQ(outside.Coords, (std::vector<double>{0, 0})) << c.Count;
  }
}

TEST(Type2CharStrings, HostileCharStringsFailCleanly) {
  std::string overflow;
  for (int i = 0; i < 49; ++i) overflow += N(i);
  EXPECT_THROW(Run2(overflow + Op(5)), EFontFormatError);
  std::string full;
  for (int i = 0; i < 48; ++i) full += N(1);
  EXPECT_NO_THROW(Run2(N(0) + N(0) + Op(21) + full + Op(5) + Op(14)));
  // A subroutine that calls itself.
  TvnCFFIndex self = MakeIndex({N(-107) + Op(10)});
  EXPECT_THROW(Run2(N(-107) + Op(10), &self), EFontFormatError);
  // Two subroutines that call each other through the global INDEX.
  TvnCFFIndex ping = MakeIndex({N(-107) + Op(29)});
  EXPECT_THROW(Run2(N(-107) + Op(10), &ping, &ping), EFontFormatError);
  // Numbers and masks that run past the end.
  EXPECT_THROW(Run2("\x1c\x01"), EFontFormatError);
  EXPECT_THROW(Run2("\xff\x01\x02"), EFontFormatError);
  EXPECT_THROW(Run2(N(1) + N(1) + Op(1) + Op(19)), EFontFormatError);
  EXPECT_THROW(Run2("\x0c"), EFontFormatError);
  // div by zero gives 0.
  auto d = Run2(N(0) + N(0) + Op(21) + N(100) + N(0) + Op(1212) + N(7) + Op(5) + Op(14));
  EXPECT_EQ(d.Coords, (std::vector<double>{0, 0, 0, 7}));
  auto q = Run2(N(0) + N(0) + Op(21) + N(100) + N(8) + Op(1212) + N(7) + Op(5) + Op(14));
  EXPECT_EQ(q.Coords, (std::vector<double>{0, 0, 12.5, 7}));
}

TEST(Type2CharStrings, GraphicsPathScalesAndFlipsY) {
  auto out = Run2(N(100) + N(700) + Op(21) + N(10) + N(0) + Op(5) + Op(14));
  auto path = TvnType1Glyphs::GetGraphicsPath(out, 50, 1000);
  ASSERT_EQ(path->Count(), 3u);
  EXPECT_EQ(path->Get(0).Command, otMoveTo);
  EXPECT_DOUBLE_EQ(path->Get(0).Arguments[0], 5);
  EXPECT_DOUBLE_EQ(path->Get(0).Arguments[1], -35);
  EXPECT_EQ(path->Get(1).Command, otLineTo);
  EXPECT_DOUBLE_EQ(path->Get(1).Arguments[0], 5);  // every segment carries its start
  EXPECT_DOUBLE_EQ(path->Get(1).Arguments[2], 5.5);
  EXPECT_EQ(path->Get(2).Command, otClosePath);
}

// --- Whole fonts ---------------------------------------------------------------

Font ThreeGlyphs() {
  Font f;
  f.Glyphs = {Op(14), N(0) + N(0) + Op(21) + N(-107) + Op(10) + Op(14),
              N(10) + N(20) + Op(21) + N(-107) + Op(29) + Op(14)};
  f.Names = {"alpha", "beta"};
  f.LocalSubrs = {N(100) + N(0) + Op(5) + Op(11)};
  f.GlobalSubrs = {N(0) + N(50) + Op(5) + Op(11)};
  return f;
}

TEST(CFFHandler, PlainFontByNameCodeAndId) {
  std::string data = ThreeGlyphs().Build();
  TvnFontEngine engine;
  auto stream = TvnMemoryStream::Create(data);
  auto* h = dynamic_cast<TvnType1CFFHandler*>(engine.CreateFontFromStream(stream.get()));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetFontName(), "Test");
  EXPECT_EQ(h->NumGlyphs(), 3);
  EXPECT_EQ(h->GetUnits_per_em(), 1000);
  TvnGlyphDrawingData* alpha = h->GetOutlineForGlyphName("alpha", 1000, 72, fe_None);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha, h->GetOutlineForGlyphID(1, 1000, 72, fe_None));
  ASSERT_EQ(alpha->Count(), 3u);
  EXPECT_DOUBLE_EQ(alpha->Get(1).Arguments[2], 100);  // the local subroutine's line
  TvnGlyphDrawingData* beta = h->GetOutlineForGlyphName("beta", 1000, 72, fe_None);
  ASSERT_EQ(beta->Count(), 3u);
  EXPECT_DOUBLE_EQ(beta->Get(1).Arguments[3], -70);  // the global one's, y flipped
  EXPECT_EQ(h->GetGlyphIdNameDict().at(2), "beta");
  EXPECT_EQ(h->GetOutlineForGlyphName("", 1000, 72, fe_None)->Count(), 0u);
  EXPECT_EQ(h->GetOutlineForGlyphID(3, 1000, 72, fe_None), nullptr);
  // A Standard Encoding code whose glyph the font lacks: an empty outline.
  EXPECT_EQ(h->GetOutlineForCharCode(65, 1000, 72, fe_None)->Count(), 0u);
}

TEST(CFFHandler, HeaderTestsAndFontMatrix) {
  std::string data = ThreeGlyphs().Build();
  for (const auto& header : {std::string("\x01\x00\x03\x02", 4), std::string("\x01\x00\x04\x05", 4),
                             std::string("\x02\x00\x04\x04", 4)}) {
    TvnType1CFFHandler h;
    auto s = TvnMemoryStream::Create(header + data.substr(4));
    EXPECT_FALSE(h.Check(s.get()));
  }
  TvnType1CFFHandler shifted;
  auto s = TvnMemoryStream::Create("x" + data);
  EXPECT_FALSE(shifted.Check(s.get()));
  auto bytes = std::make_shared<const Bytes>(data.begin(), data.end());
  TvnType1CFFHandler reader;
  const auto* fonts = reader.ReadCFFData(std::make_shared<TvnByteArrayReader>(bytes));
  ASSERT_NE(fonts, nullptr);
  ASSERT_EQ(fonts->size(), 1u);
  EXPECT_EQ(reader.NumGlyphs(), 3);
  // One glyph's run: as many commands as its outline has records; none for
  // an empty name.
  TvnPathList list;
  const int32_t count = reader.GetTwoArrLists(list, "alpha");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(static_cast<size_t>(count), reader.GetOutlineForGlyphName("alpha", 1000, 72, fe_None)->Count());
  EXPECT_EQ(reader.GetTwoArrLists(list, ""), 0);

  Font f = ThreeGlyphs();
  const std::string scale("\x1e\x0a\x00\x04\x88\x28\x12\x5f", 8);  // 0.00048828125
  f.FontMatrix = scale + N(0) + N(0) + scale + N(0) + N(0) + Op(1207);
  TvnType1CFFHandler big;
  auto bs = TvnMemoryStream::Create(f.Build());
  ASSERT_TRUE(big.Check(bs.get()));
  EXPECT_EQ(big.Units_per_em(), 2048);  // 0.00048828125
}

TEST(CFFHandler, CIDKeyedFontUsesFDSelectAndEachFontDictsSubrs) {
  Font f;
  f.CID = true;
  // Glyph 1 (CID 500) runs with Font DICT 1, glyph 2 (CID 7) with Font DICT
  // 0; both call local subroutine 0 of their own Font DICT.
  f.Glyphs = {Op(14), N(0) + N(0) + Op(21) + N(-107) + Op(10) + Op(14), N(0) + N(0) + Op(21) + N(-107) + Op(10) + Op(14)};
  f.Cids = {500, 7};
  f.FDSubrs = {{N(11) + N(0) + Op(5) + Op(11)}, {N(22) + N(0) + Op(5) + Op(11)}};
  f.FDSelect = {0, 1, 0};
  std::string data = f.Build();

  TvnType1CFFHandler plain;
  auto s1 = TvnMemoryStream::Create(data);
  EXPECT_FALSE(plain.Check(s1.get()));
  EXPECT_TRUE(plain.ContainsCIDFont());
  // The font set itself: none for a plain reader, one font for the
  // CID-keyed handler, whose reader-level check accepts it.
  auto bytes = std::make_shared<const Bytes>(data.begin(), data.end());
  EXPECT_EQ(TvnType1CFFHandler().ReadCFFData(std::make_shared<TvnByteArrayReader>(bytes)), nullptr);
  TvnCIDFontHandler direct;
  const auto* fonts = direct.ReadCIDData(std::make_shared<TvnByteArrayReader>(bytes));
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->size(), 1u);
  bool isCID = false;
  ASSERT_TRUE(direct.Check(std::make_shared<TvnByteArrayReader>(bytes), isCID));
  EXPECT_TRUE(isCID);
  TvnPathList none;
  EXPECT_EQ(direct.GetTwoArrLists(none, ""), 0);
  bool refused = false;
  EXPECT_FALSE(direct.Check(std::make_shared<TvnByteArrayReader>(Bytes{2, 0, 4, 4}), refused));
  EXPECT_FALSE(refused);

  TvnFontEngine engine;
  auto stream = TvnMemoryStream::Create(data);
  auto* h = dynamic_cast<TvnCIDFontHandler*>(engine.CreateFontFromStream(stream.get()));
  ASSERT_NE(h, nullptr);
  TvnGlyphDrawingData* g500 = h->GetOutlineForGlyphID(500, 1000, 72, fe_None);
  TvnGlyphDrawingData* g7 = h->GetOutlineForGlyphID(7, 1000, 72, fe_None);
  ASSERT_NE(g500, nullptr);
  ASSERT_NE(g7, nullptr);
  EXPECT_DOUBLE_EQ(g500->Get(1).Arguments[2], 22);
  EXPECT_DOUBLE_EQ(g7->Get(1).Arguments[2], 11);
  EXPECT_EQ(h->GetOutlineForGlyphID(8, 1000, 72, fe_None), nullptr);  // no such CID
  EXPECT_EQ(h->GetUnits_per_em(), 1000);
  // Every charstring name by the CID the charset keys it with: CID 7 is
  // the standard string "ampersand", CID 500 has no string of its own.
  EXPECT_EQ(h->GetGlyphIdNameDict(), (TvnGlyphIdNameDict{{-1, ".notdef"}, {7, "ampersand"}, {500, "glyph500"}}));
  // Codes go through the Standard Encoding, as in a plain font: "&" is the
  // glyph the charset names "ampersand".
  EXPECT_NE(dynamic_cast<const TvnCFFStandardEncoding*>(h->Reader().Layout()->GetEncoding()), nullptr);
  EXPECT_EQ(h->GetOutlineForCharCode('&', 1000, 72, fe_None), g7);

  // A Font DICT matrix applies before the Top DICT's: [1 0 0 1 0 0] under
  // the usual [0.001 0 0 0.001 0 0] keeps 1000 units per em (the glyphs
  // keep their size); alone it is the font's matrix.
  const std::string milli("\x1e\x0a\x00\x1f", 4);  // 0.001
  f.FontMatrix = milli + N(0) + N(0) + milli + N(0) + N(0) + Op(1207);
  f.FDExtra = N(1) + N(0) + N(0) + N(1) + N(0) + N(0) + Op(1207);
  auto both = TvnMemoryStream::Create(f.Build());
  auto* hb = dynamic_cast<TvnCIDFontHandler*>(engine.CreateFontFromStream(both.get()));
  ASSERT_NE(hb, nullptr);
  EXPECT_EQ(hb->GetUnits_per_em(), 1000);
  f.FontMatrix.clear();
  f.FDExtra = milli + N(0) + N(0) + milli + N(0) + N(0) + Op(1207);
  auto fdOnly = TvnMemoryStream::Create(f.Build());
  auto* hf = dynamic_cast<TvnCIDFontHandler*>(engine.CreateFontFromStream(fdOnly.get()));
  ASSERT_NE(hf, nullptr);
  EXPECT_EQ(hf->GetUnits_per_em(), 1000);
  EXPECT_EQ(h->GetOutlineForGlyphID(0, 1000, 72, fe_None), nullptr);  // charset has no CID 0
  EXPECT_EQ(h->GetAllProperties().size(), 3u);
  EXPECT_TRUE(h->IsCharCodeAvailable(500, fe_None));
}

TEST(CFFHandler, DamagedFontsFailCleanly) {
  std::string good = ThreeGlyphs().Build();
  // Every cut of the program is refused or raises a font error.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    TvnType1CFFHandler h;
    auto s = TvnMemoryStream::Create(good.substr(0, cut));
    try {
      if (h.Check(s.get())) {
        for (uint32_t g = 0; g < 3; ++g) h.GetOutlineForGlyphID(g, 100, 72, fe_None);
      }
    } catch (const EFontFormatError&) {
    }
  }
  // Every single-byte corruption, likewise.
  for (size_t at = 0; at < good.size(); ++at) {
    std::string bad = good;
    bad[at] = char(bad[at] ^ 0xA5);
    TvnType1CFFHandler h;
    auto s = TvnMemoryStream::Create(bad);
    try {
      if (h.Check(s.get()))
        for (uint32_t g = 0; g < 3; ++g) h.GetOutlineForGlyphID(g, 100, 72, fe_None);
    } catch (const EFontFormatError&) {
    }
  }
  // A huge INDEX count in the CharStrings position.
  Font f = ThreeGlyphs();
  std::string data = f.Build();
  size_t cs = data.find(Index(f.Glyphs));
  ASSERT_NE(cs, std::string::npos);
  data[cs] = '\xff';
  data[cs + 1] = '\xff';
  TvnType1CFFHandler h;
  auto s = TvnMemoryStream::Create(data);
  EXPECT_THROW(h.Check(s.get()), EFontFormatError);

  // Top DICT numbers far outside any integer or float (a string id and a
  // FontBBox of 7e42) are clamped, not converted out of range.
  static const char kHuge[] =
      "\x01\x11\x05\x00\x00\x00\x01\x01\x01\x02\x55\x00\x01\x01\x01\x2e\x01\x00\x00\x00\x30\x00\x01\x00"
      "\x00\x00\x00\x00\x00\x1e\x00\x00\x00\x00\x00\x00\x00\x00\x69\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x26\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x02\xb9\x00";
  TvnType1CFFHandler huge;
  auto hs = TvnMemoryStream::Create(std::string(kHuge, sizeof kHuge - 1));
  try {
    if (huge.Check(hs.get())) huge.GetAllProperties();
  } catch (const EFontFormatError&) {
  }
}

TEST(CFFHandler, EndcharAccentsAndResourceWrapper) {
  Font f;
  f.Glyphs = {Op(14), N(0) + N(0) + Op(21) + N(100) + N(0) + Op(5) + Op(14),
              N(0) + N(500) + Op(21) + N(50) + N(0) + Op(5) + Op(14),
              N(200) + N(100) + N(65) + N(194) + Op(14),
              // With a width in front: five operands.
              N(600) + N(200) + N(100) + N(65) + N(194) + Op(14)};
  f.Names = {"A", "acute", "Aacute", "Aacute.w"};
  std::string data = f.Build();
  std::string wrapped = "%!PS-Adobe-3.0 Resource-FontSet\n%%DocumentNeededResources: ProcSet (FontSetInit)\n"
                        "/FontSetInit /ProcSet findresource begin\n%%BeginData: " +
                        std::to_string(data.size()) + " Binary Bytes\n/Test " + std::to_string(data.size()) +
                        " StartData " + data + "\n%%EndData\n";
  for (const std::string& program : {data, wrapped}) {
    TvnType1CFFHandler h;
    auto s = TvnMemoryStream::Create(program);
    ASSERT_TRUE(h.Check(s.get()));
    for (const char* name : {"Aacute", "Aacute.w"}) {
      TvnGlyphDrawingData* g = h.GetOutlineForGlyphName(name, 1000, 72, fe_None);
      std::vector<std::pair<double, double>> ends;
      for (size_t i = 0; i < g->Count(); ++i) {
        const auto& ins = g->Get(i);
        if (ins.Command == otMoveTo) ends.emplace_back(ins.Arguments[0], -ins.Arguments[1]);
        if (ins.Command == otLineTo) ends.emplace_back(ins.Arguments[2], -ins.Arguments[3]);
      }
      EXPECT_EQ(ends, (std::vector<std::pair<double, double>>{{0, 0}, {100, 0}, {200, 600}, {250, 600}})) << name;
    }
  }
  // An accent whose component the font lacks loses the glyph, not the font.
  Font missing = f;
  missing.Names = {"B", "acute", "Aacute", "Aacute.w"};
  TvnType1CFFHandler h;
  auto s = TvnMemoryStream::Create(missing.Build());
  ASSERT_TRUE(h.Check(s.get()));
  EXPECT_EQ(h.GetOutlineForGlyphName("Aacute", 1000, 72, fe_None), nullptr);
  EXPECT_NE(h.GetOutlineForGlyphName("B", 1000, 72, fe_None), nullptr);
}

TEST(CFFHandler, HostileGlyphsLoseOnlyThemselves) {
  Font f;
  std::string overflow;
  for (int i = 0; i < 60; ++i) overflow += N(i);
  f.Glyphs = {Op(14), overflow + Op(5) + Op(14), N(-107) + Op(10) + Op(14), N(0) + N(0) + Op(21) + Op(14)};
  f.Names = {"overflow", "recursion", "fine"};
  f.LocalSubrs = {N(-107) + Op(10) + Op(11)};  // calls itself
  TvnFontEngine engine;
  auto s = TvnMemoryStream::Create(f.Build());
  TvnBaseFontHandler* h = engine.CreateFontFromStream(s.get());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetOutlineForGlyphName("overflow", 50, 72, fe_None), nullptr);
  EXPECT_EQ(h->GetOutlineForGlyphName("recursion", 50, 72, fe_None), nullptr);
  EXPECT_EQ(h->GetOutlineForGlyphName("recursion", 50, 72, fe_None), nullptr);  // kept, not run again
  ASSERT_NE(h->GetOutlineForGlyphName("fine", 50, 72, fe_None), nullptr);
}

TEST(CFFHandler, CharsetAndEncodingFormats) {
  struct Case {
    const char* Name;
    std::string Charset, Encoding;
    std::vector<std::pair<uint32_t, int>> CodeToGlyph;  // code -> glyph id (-1: none)
  } cases[] = {
      {"charset 1, encoding 0", std::string("\x01\x01\x87\x01", 4), std::string("\x00\x02\x41\x42", 4),
       {{65, 1}, {66, 2}, {67, -1}}},
      {"charset 2, encoding 1 with a supplement", std::string("\x02\x01\x87\x00\x01", 5),
       std::string("\x81\x01\x41\x01\x01\x43\x01\x88", 8), {{65, 1}, {66, 2}, {67, 2}, {68, -1}}},
      // A range longer than the font: its surplus is ignored.
      {"charset 1 long range", std::string("\x01\x01\x87\xff", 4), std::string("\x00\x01\x20", 3),
       {{32, 1}, {65, -1}}},
  };
  for (const auto& c : cases) {
    Font f = ThreeGlyphs();
    f.Charset = c.Charset;
    f.Encoding = c.Encoding;
    TvnType1CFFHandler h;
    auto s = TvnMemoryStream::Create(f.Build());
    ASSERT_TRUE(h.Check(s.get())) << c.Name;
    EXPECT_EQ(h.GlyphIdOfName("alpha"), 1) << c.Name;
    EXPECT_EQ(h.GlyphIdOfName("beta"), 2) << c.Name;
    for (const auto& [code, gid] : c.CodeToGlyph) EXPECT_EQ(h.GlyphIdOfCode(code), gid) << c.Name << " " << code;
  }
  // Unknown formats and a charset cut off by the end of the data.
  for (const std::string& charset : {std::string("\x03", 1), std::string("\x01\x01", 2)}) {
    Font f = ThreeGlyphs();
    f.Charset = charset;
    std::string data = f.Build();
    if (charset.size() == 2) data = data.substr(0, data.find(Index(f.Glyphs)) + Index(f.Glyphs).size() + 2);
    TvnType1CFFHandler h;
    auto s = TvnMemoryStream::Create(data);
    EXPECT_THROW(h.Check(s.get()), EFontFormatError) << ::testing::PrintToString(charset);
  }
}

}  // namespace
