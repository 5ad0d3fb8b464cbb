/*
 * Tests the Type 1 handler on a font program assembled by Program: clear text, an eexec-encrypted
 * private part with four subroutines and six charstrings, and a trailer, packed as PFA, hex PFA or
 * PFB segments. ExpectTestFont holds the checks every packing must pass: names, counts, and the
 * points of plain, seac, flex and hint-replacement glyphs. Other tests vary one field of Program
 * to reach a single reader path. They also decode charstring numbers directly and feed cut,
 * oversized or self-referring programs, which must end in a refusal or EFontFormatError rather
 * than a crash.
 */
#include <gtest/gtest.h>

#include "pdf/fonts/cff_builder.h"
#include "pdf/fonts/type1_builder.h"
#include "pdf/fonts/engine/vn_charstrings.h"
#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/engine/vn_type1_handler.h"
#include "pdf/objects/vn_base_stream.h"

namespace {

using cff_builder::N1;
using cff_builder::Op;
using type1_builder::CharString;
using type1_builder::Encrypt;

const std::string kClear =
    "%!PS-AdobeFont-1.0: Test 001\n"
    "11 dict begin\n/FontInfo 3 dict dup begin\n/FullName (Test (Font)) readonly def\n"
    "/Weight (Regular) readonly def\nend readonly def\n"
    "/FontName /Test def\n/PaintType 0 def\n/FontType 1 def\n"
    "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {0 -200 1000 800} readonly def\n";

// Pieces of a Type 1 program; each field is a setting a test can change to reach one reader path,
// while the rest keep their defaults.
struct Program {
  std::string Encoding = "/Encoding StandardEncoding def\n";
  std::string EexecLineEnd = "\r\n";
  // Text placed after /Subrs, so a test can claim a count the data does not hold.
  std::string SubrsCount = "4";
  // What stores each subroutine.
  std::string SubrEnd = "NP";

  // Subroutines 0 to 2 are the usual flex helpers and 3 the hint-replacement one. The flexy
  // glyph's seven relative points (50,0) (-50,0) (20,30) (30,0) (30,0) (20,-30) (50,0) add up to
  // (150,0), where its second curve ends.
  std::string Private() const {
    std::vector<std::string> subrs = {N1(3) + N1(0) + Op(1216) + Op(1217) + Op(1217) + Op(1233) + Op(11),
                                      N1(0) + N1(1) + Op(1216) + Op(11), N1(0) + N1(2) + Op(1216) + Op(11), Op(11)};
    std::string flex = N1(0) + N1(500) + Op(13) + N1(0) + N1(0) + Op(21) + N1(1) + Op(10);
    const int pts[7][2] = {{50, 0}, {-50, 0}, {20, 30}, {30, 0}, {30, 0}, {20, -30}, {50, 0}};
    for (const auto& p : pts) flex += N1(p[0]) + N1(p[1]) + Op(21) + N1(2) + Op(10);
    flex += N1(50) + N1(150) + N1(0) + N1(0) + Op(10) + Op(9) + Op(14);
    // A's side bearing is 15; Aacute combines code 65, which is A, with code 194, which
    // StandardEncoding gives to acute.
    std::vector<std::pair<std::string, std::string>> glyphs = {
        {".notdef", N1(0) + N1(250) + Op(13) + Op(14)},
        {"A", N1(15) + N1(600) + Op(13) + N1(0) + N1(0) + Op(21) + N1(100) + N1(0) + Op(5) + N1(0) + N1(100) + Op(5) +
                  Op(9) + Op(14)},
        {"acute", N1(20) + N1(300) + Op(13) + N1(0) + N1(500) + Op(21) + N1(50) + N1(0) + Op(5) + Op(9) + Op(14)},
        {"Aacute", N1(15) + N1(600) + Op(13) + N1(20) + N1(200) + N1(100) + N1(65) + N1(194) + Op(1206)},
        {"flexy", flex},
        // Hint replacement through othersubr 3 calls the subroutine it names.
        {"hinted", N1(0) + N1(500) + Op(13) + N1(3) + N1(1) + N1(3) + Op(1216) + Op(1217) + Op(10) + N1(0) + N1(0) +
                       Op(21) + N1(10) + N1(0) + Op(5) + Op(9) + Op(14)},
    };
    // RD reads the binary charstring that follows its length; lenIV 4 says each charstring starts
    // with four lead bytes.
    std::string p = "dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
                    "/lenIV 4 def\n/Subrs " + SubrsCount + " array\n";
    for (size_t i = 0; i < subrs.size(); ++i) {
      std::string cs = CharString(subrs[i]);
      // Each entry is dup, index, byte length, RD, the charstring, then the storing words, which
      // tests vary through SubrEnd.
      p += "dup " + std::to_string(i) + " " + std::to_string(cs.size()) + " RD " + cs + " " + SubrEnd + "\n";
    }
    // The CharStrings count comes from the list, so it always matches the six entries.
    p += "ND\n2 index /CharStrings " + std::to_string(glyphs.size()) + " dict dup begin\n";
    for (const auto& [name, plain] : glyphs) {
      std::string cs = CharString(plain);
      p += "/" + name + " " + std::to_string(cs.size()) + " RD " + cs + " ND\n";
    }
    return p + "end\nend\nreadonly put\nput\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";
  }
  // The eexec line ending is variable, so CR LF, LF and CR must each be skipped before the
  // encrypted bytes.
  std::string Clear() const { return kClear + Encoding + "currentfile eexec" + EexecLineEnd; }
  // 55665 is the Type 1 eexec key; the four bytes "abcd" are the lead bytes that are dropped after
  // decryption.
  std::string Encrypted() const { return Encrypt("abcd" + Private(), 55665); }
  // 512 zeros and cleartomark, the standard trailer after the encrypted part.
  std::string Trailer() const { return std::string(512, '0') + "\ncleartomark\n"; }
  std::string Pfa() const { return Clear() + Encrypted() + Trailer(); }
  // The same program with its encrypted part written as lowercase hex, 64 digits per line.
  std::string Hex() const {
    static const char* digits = "0123456789abcdef";
    std::string h, e = Encrypted();
    for (size_t i = 0; i < e.size(); ++i) {
      h.push_back(digits[uint8_t(e[i]) >> 4]);
      h.push_back(digits[uint8_t(e[i]) & 15]);
      if (i % 32 == 31) h += "\n";
    }
    return Clear() + h + "\n" + Trailer();
  }
  std::string Pfb() const {
    // A PFB segment: 0x80, the type (1 text, 2 binary), then the length in four bytes, least
    // significant first.
    auto segment = [](int type, const std::string& data) {
      std::string s = "\x80";
      s.push_back(char(type));
      for (int k = 0; k < 4; ++k) s.push_back(char((data.size() >> (8 * k)) & 0xFF));
      return s + data;
    };
    // 0x80 0x03 ends the file and carries no length.
    return segment(1, Clear()) + segment(2, Encrypted()) + segment(1, Trailer()) + "\x80\x03";
  }
};

std::vector<TvnGlyphDrawingCommand> Commands(const TvnGlyphDrawingData& AOutline) {
  std::vector<TvnGlyphDrawingCommand> c;
  for (size_t i = 0; i < AOutline.Count(); ++i) c.push_back(AOutline.Get(i).Command);
  return c;
}

// Points of the records that end at a point (moveto, line and curve ends),
// back in font units with y up.
std::vector<std::pair<double, double>> Points(const TvnGlyphDrawingData& AOutline) {
  std::vector<std::pair<double, double>> p;
  for (size_t i = 0; i < AOutline.Count(); ++i) {
    const auto& ins = AOutline.Get(i);
    // The end point sits at index 0 for a move, 2 for a line and 6 for a curve; other records are
    // skipped.
    int at = ins.Command == otMoveTo ? 0 : ins.Command == otLineTo ? 2 : ins.Command == otCurveTo ? 6 : -1;
    if (at >= 0) p.emplace_back(ins.Arguments[at], -ins.Arguments[at + 1]);
  }
  return p;
}

void ExpectTestFont(TvnType1PFBHandler& h) {
  EXPECT_EQ(h.GetFontName(), "Test");
  EXPECT_EQ(h.GetFontInfo("FullName"), "Test (Font)");
  // Six charstrings and four subroutines, exactly as Program writes them.
  EXPECT_EQ(h.GetCharStringsDict().size(), 6u);
  EXPECT_EQ(h.GetSubrs().size(), 4u);
  EXPECT_EQ(h.Units_per_em(), 1000);
  TvnGlyphDrawingData* a = h.GetOutlineForGlyphName("A", 1000, 72, fe_None);
  ASSERT_NE(a, nullptr);
  // hsbw's side-bearing point, the figure, its closing line, the end.
  EXPECT_EQ(Commands(*a), (std::vector<TvnGlyphDrawingCommand>{otMoveTo, otMoveTo, otLineTo, otLineTo, otLineTo,
                                                                otClosePath}));
  // From the side bearing (15,0) the figure moves by (0,0), then draws lines by (100,0) and
  // (0,100); the last point closes back to (15,0).
  EXPECT_EQ(Points(*a), (std::vector<std::pair<double, double>>{{15, 0}, {15, 0}, {115, 0}, {115, 100}, {15, 0}}));
  // Code 65 resolves through StandardEncoding to A and returns the same outline pointer as the
  // name look-up.
  EXPECT_EQ(h.GetOutlineForCharCode(65, 1000, 72, fe_None), a);
  // seac: the base at the origin, the accent at side bearing + adx - asb.
  TvnGlyphDrawingData* aa = h.GetOutlineForGlyphName("Aacute", 1000, 72, fe_None);
  auto pts = Points(*aa);
  ASSERT_GE(pts.size(), 9u);
  EXPECT_EQ(pts[1], (std::pair<double, double>(15, 0)));
  // The composite's own side-bearing point, then the base from its own.
  EXPECT_EQ(pts[2], (std::pair<double, double>(15, 0)));
  EXPECT_EQ(pts[7], (std::pair<double, double>(15 + 200 - 20 + 20, 100 + 500)));
  // Flex through othersubrs: two curves ending at the seventh point.
  TvnGlyphDrawingData* flex = h.GetOutlineForGlyphName("flexy", 1000, 72, fe_None);
  auto fc = Commands(*flex);
  EXPECT_EQ(std::count(fc.begin(), fc.end(), otCurveTo), 2);
  auto fp = Points(*flex);
  ASSERT_GE(fp.size(), 4u);
  // The second curve ends at (150,0), the sum of the flex points.
  EXPECT_EQ(fp[fp.size() - 2], (std::pair<double, double>(150, 0)));
  TvnGlyphDrawingData* hinted = h.GetOutlineForGlyphName("hinted", 1000, 72, fe_None);
  // The line to (10,0) is drawn after the hint-replacement call returns, and the outline's last
  // point is back at (0,0).
  EXPECT_EQ(Points(*hinted).back(), (std::pair<double, double>(0, 0)));
  EXPECT_EQ(Points(*hinted)[2], (std::pair<double, double>(10, 0)));
  // An empty name gives nullptr but an unknown name gives an empty outline, so callers must tell
  // the two apart.
  EXPECT_EQ(h.GetOutlineForGlyphName("", 1000, 72, fe_None), nullptr);
  EXPECT_EQ(h.GetOutlineForGlyphName("missing", 1000, 72, fe_None)->Count(), 0u);
}

TEST(Type1Handler, PfaWithCrLfAfterEexec) {
  Program p;
  TvnFontEngine engine;
  auto s = TvnMemoryStream::Create(p.Pfa());
  // The engine picks the Type 1 handler from the PFA header; the cast gives nullptr if it chose
  // another handler.
  auto* h = dynamic_cast<TvnType1PFBHandler*>(engine.CreateFontFromStream(s.get()));
  ASSERT_NE(h, nullptr);
  ExpectTestFont(*h);
}

TEST(Type1Handler, PfaWithLfOrCrOrHexSection) {
  // Only the line ending after eexec changes between these runs.
  for (const char* eol : {"\n", "\r"}) {
    Program p;
    p.EexecLineEnd = eol;
    TvnType1PFBHandler h;
    auto s = TvnMemoryStream::Create(p.Pfa());
    ASSERT_TRUE(h.Check(s.get()));
    ExpectTestFont(h);
  }
  // The hex form must decode to the same font.
  Program p;
  TvnType1PFBHandler h;
  auto s = TvnMemoryStream::Create(p.Hex());
  ASSERT_TRUE(h.Check(s.get()));
  ExpectTestFont(h);
}

TEST(Type1Handler, PfbSegments) {
  Program p;
  TvnType1PFBHandler h;
  auto s = TvnMemoryStream::Create(p.Pfb());
  ASSERT_TRUE(h.Check(s.get()));
  ExpectTestFont(h);
  // A segment that claims more than the file holds.
  std::string cut = p.Pfb().substr(0, 200);
  TvnType1PFBHandler bad;
  auto bs = TvnMemoryStream::Create(cut);
  EXPECT_THROW(bad.Check(bs.get()), EFontFormatError);
}

TEST(Type1Handler, SubroutinesStoredWithNoaccessPut) {
  // Every subroutine is read, whatever words store it: the glyph that
  // reaches subroutine 3 through hint replacement draws as with NP.
  for (const char* end : {"noaccess put", "|", "readonly put"}) {
    Program p;
    p.SubrEnd = end;
    TvnType1PFBHandler h;
    auto s = TvnMemoryStream::Create(p.Pfa());
    ASSERT_TRUE(h.Check(s.get())) << end;
    // Each subroutine is non-empty, so none was dropped because of its storing words.
    for (size_t i = 0; i < h.GetSubrs().size(); ++i) EXPECT_FALSE(h.GetSubrs()[i].empty()) << end << " subr " << i;
    ExpectTestFont(h);
  }
}

TEST(Type1Handler, EncodingArrayAndNamedEncoding) {
  Program p;
  // Code 32 has no blank before its name, code 65 is given A and then B, and 8#102 is octal: 1*64
  // + 0*8 + 2 = 66, so acute sits at 66 and 67 has no entry.
  p.Encoding = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 32/space put\n"
               "dup 65 /A put\ndup 65 /B put\ndup 8#102 /acute put\nreadonly def\n";
  TvnType1PFBHandler h;
  auto s = TvnMemoryStream::Create(p.Pfa());
  ASSERT_TRUE(h.Check(s.get()));
  EXPECT_EQ(h.GetGlyphName(32), "space");
  EXPECT_EQ(h.GetGlyphName(65), "A");
  EXPECT_EQ(h.GetGlyphName(66), "acute");
  EXPECT_EQ(h.GetGlyphName(67), "");
  Program named;
  TvnType1PFBHandler n;
  auto ns = TvnMemoryStream::Create(named.Pfa());
  ASSERT_TRUE(n.Check(ns.get()));
  EXPECT_EQ(n.GetNamedEncoding(), "StandardEncoding");
  EXPECT_EQ(n.GetGlyphName(65), "A");
  EXPECT_EQ(n.GetGlyphName(194), "acute");
  EXPECT_EQ(n.GetGlyphName(66), "");  // no charstring for B
  // A, acute and the unencoded Aacute.
  EXPECT_EQ(n.GetGlyphIdNameDict().size(), 3u);
}

// Each case fixes one kind of encoding and checks every reader that depends on it: supported
// encodings, ids by name, the code-to-name dictionary and its size.
TEST(Type1Handler, GlyphIdsAndSupportedEncodingsByKindOfEncoding) {
  const std::string array = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 32/space put\n"
                            "dup 65 /A put\ndup 66 /acute put\ndup 67 /A put\nreadonly def\n";
  struct Case {
    const char* What;
    std::string Encoding;
    std::vector<TvnFontEncoding> Supported;
    std::vector<std::pair<const char*, const char*>> Ids;  // glyph name -> GetGlyphID
    TvnGlyphIdNameDict Names;                                // GetGlyphIdNameDict
  } cases[] = {
      {"named StandardEncoding", "/Encoding StandardEncoding def\n", {fe_None},
       // B is encoded without a charstring; Aacute and zcaron are the
       // unencoded Latin names; flexy has a charstring but no code.
       {{"A", "65"}, {"acute", "194"}, {"B", "66"}, {"Aacute", "-1"}, {"zcaron", "-80"}, {"flexy", ""},
        {"missing", "-1"}, {"", "-1"}},
       {{-1, "Aacute"}, {65, "A"}, {194, "acute"}}},
      // Any other named encoding lists no code.
      {"named Standard", "/Encoding Standard def\n", {}, {{"A", "65"}, {"missing", "-1"}}, {}},
      {"encoding array", array, {fe_Standard},
       {{"A", "65"}, {"acute", "66"}, {"space", "32"}, {"B", ""}, {"flexy", ""}, {"", ""}},
       {{32, "space"}, {65, "A"}, {66, "acute"}, {67, "A"}}},
      {"no encoding", "", {fe_Standard}, {{"A", ""}, {"missing", ""}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Program p;
    p.Encoding = c.Encoding;
    TvnType1PFBHandler h;
    auto s = TvnMemoryStream::Create(p.Pfa());
    ASSERT_TRUE(h.Check(s.get()));
    EXPECT_EQ(h.GetSupportedEncodings(), c.Supported);
    EXPECT_EQ(h.GetSupportedEncodingsField(), c.Supported);
    // Ids come back as text: a code, a negative number for a name with no code, or empty,
    // depending on the case.
    for (const auto& [name, id] : c.Ids) EXPECT_EQ(h.GetGlyphID(name), id) << name;
    EXPECT_EQ(h.GetGlyphIdNameDict(), c.Names);
    EXPECT_EQ(h.GetNumGlyph(), static_cast<int32_t>(c.Names.size()));
    // Every code listed names its glyph again, the unencoded ones too.
    for (const auto& [code, name] : c.Names) EXPECT_EQ(h.GetGlyphName(static_cast<uint32_t>(code)), name) << code;
    // Close forgets the names: no code is listed any more.
    h.Close();
    EXPECT_TRUE(h.GetGlyphIdNameDict().empty());
    EXPECT_EQ(h.GetNumGlyph(), 0);
  }
}

TEST(Type1Handler, TwoArrListsAreTheOutlinesCommands) {
  Program p;
  TvnType1PFBHandler h;
  auto s = TvnMemoryStream::Create(p.Pfa());
  ASSERT_TRUE(h.Check(s.get()));
  TvnPathList a;
  // hsbw's moveto, the figure's moveto and three lines, the end.
  ASSERT_EQ(h.GetTwoArrLists(a, "A"), 6);
  // Coords hold two values per point and closepath carries none, so five points give ten values
  // for six commands.
  EXPECT_EQ(a.Commands, (std::vector<TvnPathCommand>{pcMoveTo, pcMoveTo, pcLineTo, pcLineTo, pcLineTo, pcClosePath}));
  EXPECT_EQ(a.Coords, (std::vector<double>{15, 0, 15, 0, 115, 0, 115, 100, 15, 0}));
  // The drawing data has the same six records.
  EXPECT_EQ(h.GetOutlineForGlyphName("A", 1000, 72, fe_None)->Count(), 6u);
  TvnPathList none;
  // Empty or unknown names return 0 and leave the list empty.
  EXPECT_EQ(h.GetTwoArrLists(none, ""), 0);
  EXPECT_EQ(h.GetTwoArrLists(none, "missing"), 0);
  EXPECT_TRUE(none.Commands.empty());
}

TEST(Type1CharStrings, NumbersOfEachEncoding) {
  // Bytes 32 to 246 mean v - 139; 247 to 250 give (v - 247) * 256 + w + 108, so 250 255 is 768 +
  // 255 + 108 = 1131; 251 to 254 give the negative mirror. Byte 255 takes four more bytes: a
  // 32-bit integer in Type 1 (0x00010000 = 65536), 16.16 fixed in Type 2 (0xFFFE8000 = -98304 /
  // 65536 = -1.5). Byte 28 is a Type 2 16-bit integer, so 0x8000 is -32768.
  struct Case {
    std::vector<uint8_t> Bytes;
    bool Type2;
    double Value;
  } cases[] = {
      {{139}, false, 0},
      {{32}, false, -107},
      {{246}, false, 107},
      {{247, 0}, false, 108},
      {{250, 255}, false, 1131},
      {{251, 0}, false, -108},
      {{254, 255}, false, -1131},
      {{28, 0x80, 0x00}, true, -32768},
      {{255, 0x00, 0x01, 0x00, 0x00}, false, 65536},
      {{255, 0xFF, 0xFE, 0x80, 0x00}, true, -1.5},
  };
  for (const Case& c : cases) {
    TvnCharStringContext ctx;
    ctx.Type2 = c.Type2;
    double v = 0;
    // GetNumber returns how many bytes it used, here the whole case.
    EXPECT_EQ(TvnType1Glyphs(ctx).GetNumber(c.Bytes.data(), c.Bytes.size(), 0, v), c.Bytes.size());
    EXPECT_EQ(v, c.Value) << int(c.Bytes[0]);
  }
  // A number cut off by the end of the charstring.
  const uint8_t cut[] = {255, 0, 0};
  double v = 0;
  EXPECT_THROW(TvnType1Glyphs(TvnCharStringContext()).GetNumber(cut, sizeof(cut), 0, v), EFontFormatError);
}

TEST(Type1Handler, RefusesOtherProgramsAndFailsCleanlyOnDamage) {
  // Empty data, an sfnt header and a PostScript header without a font line are refused with false,
  // not with an exception.
  for (const std::string& other : {std::string(), std::string("\0\1\0\0\0\0", 6), std::string("%!PS-Adobe-3.0\n")}) {
    TvnType1PFBHandler h;
    auto s = TvnMemoryStream::Create(other);
    EXPECT_FALSE(h.Check(s.get()));
  }
  // A Subrs count far beyond the data, a charstring length beyond it.
  Program huge;
  // Two billion subroutines cannot fit in the data, so Check must throw rather than try to
  // allocate or read them.
  huge.SubrsCount = "2000000000";
  TvnType1PFBHandler h;
  auto s = TvnMemoryStream::Create(huge.Pfa());
  EXPECT_THROW(h.Check(s.get()), EFontFormatError);
  // A charstring that claims 99999 bytes with only a few behind it.
  std::string priv = "dup /Private 8 dict dup begin\n/CharStrings 1 dict dup begin\n/A 99999 RD xx ND\nend\n";
  TvnType1PFBHandler c;
  auto cs = TvnMemoryStream::Create(kClear + "currentfile eexec\n" + Encrypt("abcd" + priv, 55665));
  EXPECT_THROW(c.Check(cs.get()), EFontFormatError);
  // Every cut of a program is accepted or refused without a crash.
  std::string good = Program().Pfb();
  // Every seventh cut of the PFB; a cut may pass Check and still fail while drawing, and
  // EFontFormatError is the only exception either step may throw.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    TvnType1PFBHandler t;
    auto ts = TvnMemoryStream::Create(good.substr(0, cut));
    try {
      if (t.Check(ts.get()))
        for (const char* n : {"A", "Aacute", "flexy", "hinted"}) t.GetOutlineForGlyphName(n, 50, 72, fe_None);
    } catch (const EFontFormatError&) {
    }
  }
}

TEST(Type1CharStrings, HostileCharStringsFailCleanly) {
  // Subroutine 0 calls itself, so the call depth has to be bounded.
  std::vector<Bytes> subrs = {{}};
  std::string self = N1(0) + Op(10);
  subrs[0] = Bytes(self.begin(), self.end());
  TvnCharStringContext ctx;
  // No lead bytes are skipped in these charstrings.
  ctx.LenIV = 0;
  ctx.Subrs = &subrs;
  TvnPathList out;
  std::string cs = N1(0) + N1(500) + Op(13) + N1(0) + Op(10);
  EXPECT_THROW(TvnType1Glyphs(ctx).GetTwoArrLists(out, Bytes(cs.begin(), cs.end())), EFontFormatError);
  std::string many = N1(0) + N1(500) + Op(13);
  // 101 operands are pushed before any operator.
  for (int i = 0; i < 101; ++i) many += N1(i);
  EXPECT_THROW(TvnType1Glyphs(ctx).GetTwoArrLists(out, Bytes(many.begin(), many.end())), EFontFormatError);
  // seac inside seac, a component the font lacks.
  ctx.FindStandardGlyph = [&](int32_t, Bytes& AOut, const TvnCFFIndex**) {
    std::string again = N1(0) + N1(0) + Op(13) + N1(0) + N1(0) + N1(0) + N1(65) + N1(65) + Op(1206);
    AOut = Bytes(again.begin(), again.end());
    return true;
  };
  std::string seac = N1(0) + N1(500) + Op(13) + N1(0) + N1(0) + N1(0) + N1(65) + N1(65) + Op(1206);
  EXPECT_THROW(TvnType1Glyphs(ctx).GetTwoArrLists(out, Bytes(seac.begin(), seac.end())), EFontFormatError);
  // The font has no glyph for either of the seac's components.
  ctx.FindStandardGlyph = [](int32_t, Bytes&, const TvnCFFIndex**) { return false; };
  EXPECT_THROW(TvnType1Glyphs(ctx).GetTwoArrLists(out, Bytes(seac.begin(), seac.end())), EFontFormatError);
}

}  // namespace

// Fonts seen in the wild: a FontMatrix that is not a plain scale (written
// without a blank after its bracket), Subrs defined twice (the first set is
// the one drawn) and a glyph whose hsbw and figure live in a subroutine.
TEST(Type1Handler, FontMatrixRepeatedSubrsAndGlyphInASubroutine) {
  // Builds one RD entry: its head, the byte length, RD, the encrypted charstring, then the tail
  // words.
  auto entry = [](const std::string& AHead, const std::string& APlain, const char* ATail) {
    std::string cs = CharString(APlain);
    return AHead + " " + std::to_string(cs.size()) + " RD " + cs + " " + ATail + "\n";
  };
  // A whole glyph inside a subroutine: side bearing, box and closepath, then return; A only calls
  // subroutine 0 and ends.
  const std::string box = N1(0) + N1(600) + Op(13) + N1(0) + N1(0) + Op(21) + N1(100) + N1(0) + Op(5) + N1(0) +
                          N1(100) + Op(5) + Op(9) + Op(11);
  // The first matrix entry divided by 0.001 gives the x scale: 0.0005 halves the widths, 0.002
  // doubles them, and braces are read like brackets.
  struct Case {
    const char* Matrix;
    double XScale;
  } cases[] = {{"[0.001 0 0 0.001 0 0]", 1}, {"[0.0005 0 0 0.001 0 0]", 0.5}, {"{0.002 0 0 0.001 0 0}", 2}};
  for (const Case& c : cases) {
    // No blank between the matrix and readonly.
    std::string clear = std::string("%!PS-AdobeFont-1.0: T 1\n/FontName /T def\n/FontMatrix ") + c.Matrix +
                        "readonly def\n/Encoding StandardEncoding def\ncurrentfile eexec\n";
    // Subrs is defined twice and the second set holds only a return, so a box in the outline shows
    // the first set was kept.
    std::string priv = "dup /Private 8 dict dup begin\n/lenIV 4 def\n/Subrs 1 array\n" +
                       entry("dup 0", box, "NP") + "noaccess put\n/Subrs 1 array\n" + entry("dup 0", Op(11), "NP") +
                       "noaccess put\n/CharStrings 1 dict dup begin\n" + entry("/A", N1(0) + Op(10) + Op(14), "ND") +
                       "end\n";
    TvnType1PFBHandler h;
    auto s = TvnMemoryStream::Create(clear + Encrypt("abcd" + priv, 55665));
    ASSERT_TRUE(h.Check(s.get())) << c.Matrix;
    TvnGlyphDrawingData* a = h.GetOutlineForGlyphName("A", 1000, 72, fe_None);
    ASSERT_NE(a, nullptr) << c.Matrix;
    const double k = c.XScale;
    EXPECT_EQ(Points(*a), (std::vector<std::pair<double, double>>{{0, 0}, {0, 0}, {100 * k, 0}, {100 * k, 100}, {0, 0}}))
        << c.Matrix;
  }
}
