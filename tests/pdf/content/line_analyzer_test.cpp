// Line analysis: the edge cases of both modes against hand-made elements,
// the list helpers, the stable line sort, and equal output with the slow
// literal analysis over random pages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "pdf/content/vn_line_analyzer.h"
#include "pdf/content/vn_text_measure.h"
#include "pdf/objects/vn_wide_string_list.h"
#include "tests/pdf/content/line_analyzer_oracle.h"

namespace {

// A space is half the font size, in pixels (three eighths of it in points:
// 3 points at size 8).
class THalfSizeMeasurer : public TvnTextMeasurer {
 public:
  int32_t TextWidthOf(const std::u16string& AText, const vnFont::TvnFont& AFont) override {
    return static_cast<int32_t>(AText.size()) * AFont.GetSize() / 2;
  }
};

// An element of AText at AX on base ABase: one box per glyph, AGlyphWidth
// wide, AHeight tall, standing on the base.
std::unique_ptr<TvnFormatingTextElement> Element(const std::u16string& AText, double AX, double ABase,
                                                 double AGlyphWidth = 5, double AHeight = 10, int ASize = 8) {
  auto e = std::make_unique<TvnFormatingTextElement>();
  e->Text = AText;
  e->Font = vnFont::TvnFont("Arial", ASize, 0, 0);
  for (size_t i = 0; i < AText.size(); ++i)
    e->CharBoundingRect.emplace_back(AX + static_cast<double>(i) * AGlyphWidth, ABase - AHeight, AGlyphWidth, AHeight);
  e->BoundingRect = TvnFormatingRect(AX, ABase, 0, 0);
  e->CompleteBoundingRect();
  return e;
}

struct TResult {
  std::vector<std::u16string> Lines;
  std::vector<int> RectCounts;
  // Per line, each rectangle's left and right.
  std::vector<std::vector<std::pair<double, double>>> Spans;
};

TResult Analyse(TvnFormatingTextElements& AElements, bool AFormatting) {
  THalfSizeMeasurer measurer;
  TvnWideStringList list;
  TvnLineAnalyzer analyzer(AElements, list, &measurer);
  analyzer.SetNeedFormatting(AFormatting);
  analyzer.Analyze();
  TResult r;
  for (int i = 0; i < list.GetCount(); ++i) {
    r.Lines.push_back(list.Get(i));
    auto* line = dynamic_cast<TvnLine*>(list.vnGetObject(i));
    r.RectCounts.push_back(line ? line->GetRectSize() : -1);
    r.Spans.emplace_back();
    for (int k = 0; line && k < line->GetRectSize(); ++k)
      r.Spans.back().emplace_back(line->GetRect(k)->Left(), line->GetRect(k)->Right());
    EXPECT_EQ(line ? line->getYFactor() : 0, 8);
  }
  return r;
}

}  // namespace

TEST(LineAnalyzer, PlainModeSplitsWideGapsAndMarksWordGaps) {
  // Size 8: a space is 4 pixels, 3 points. Gap 7 (over two spaces) splits
  // in the bucket, but the two parts are close enough to be joined again;
  // the text gets a blank whose rectangle is the gap. Gap 10 (over three
  // spaces) stays apart. Between elements as inside one, a word gap (here
  // over 0.4 of a space, 1.2 points) is a blank: 1.5 is one, 1 none.
  struct TCase {
    double Gap;
    std::vector<std::u16string> Lines;
    std::vector<int> Rects;
  };
  for (const TCase& c : {TCase{7, {u"ab cd"}, {5}}, TCase{10, {u"ab", u"cd"}, {2, 2}}, TCase{1.5, {u"ab cd"}, {5}},
                         TCase{1, {u"abcd"}, {4}}}) {
    SCOPED_TRACE(c.Gap);
    TvnFormatingTextElements elements;
    elements.push_back(Element(u"ab", 100, 200));
    elements.push_back(Element(u"cd", 110 + c.Gap, 200));
    const TResult r = Analyse(elements, false);
    EXPECT_EQ(r.Lines, c.Lines);
    EXPECT_EQ(r.RectCounts, c.Rects);
    if (c.Gap == 7) {
      EXPECT_EQ(r.Spans[0][2], std::make_pair(110.0, 117.0));
    }
  }
}

TEST(LineAnalyzer, FormattingModeWritesGapsAsSpacesOrATab) {
  struct TCase {
    double Gap;  // in spaces of 3 points
    std::u16string Text;
    int Rects;
  };
  // A gap of one space writes no gap character, but it is a word gap: the
  // blank between the elements; a third of a space is none.
  for (const TCase& c :
       {TCase{9, u"ab\t cd", 6}, TCase{5, u"ab   cd", 7}, TCase{1, u"ab cd", 5}, TCase{0.3, u"abcd", 4}}) {
    SCOPED_TRACE(c.Gap);
    TvnFormatingTextElements elements;
    elements.push_back(Element(u"ab", 100, 200));
    // A base 3 below: within the first element's height, so one bucket.
    elements.push_back(Element(u"cd", 110 + 3 * c.Gap, 203));
    const TResult r = Analyse(elements, true);
    ASSERT_EQ(r.Lines.size(), 1u);
    EXPECT_EQ(r.Lines[0], c.Text);
    EXPECT_EQ(r.RectCounts[0], c.Rects);
  }
}

TEST(LineAnalyzer, SmallRaisedTextBecomesASuperscriptOfItsLine) {
  TvnFormatingTextElements elements;
  elements.push_back(Element(u"E=mc", 100, 200, 6, 10, 12));
  elements.push_back(Element(u"2", 124, 196, 4, 6, 8));
  elements.push_back(Element(u"next", 100, 230, 6, 10, 12));
  const TResult r = Analyse(elements, false);
  EXPECT_EQ(r.Lines, (std::vector<std::u16string>{u"E=mc2", u"next"}));
  EXPECT_EQ(elements[1]->TextAlignment, ftaSuperScript);
  EXPECT_DOUBLE_EQ(elements[1]->BoundingRect.Y(), 200);
  EXPECT_EQ(elements[0]->TextAlignment, ftaBaseLine);
}

TEST(LineAnalyzer, WordsInsideAnElementAreSeparated) {
  TvnFormatingTextElements elements;
  auto e = Element(u"abcd", 100, 200);
  // A gap of 4 after "b" (over a word gap of 1.2 points) is a word break.
  e->CharBoundingRect[2].SetX(e->CharBoundingRect[2].X() + 4);
  e->CharBoundingRect[3].SetX(e->CharBoundingRect[3].X() + 4);
  e->CompleteBoundingRect();
  elements.push_back(std::move(e));
  elements.push_back(Element(u"x", 300, 200));  // one glyph keeps its character
  // A ligature: two characters for one glyph box keep both.
  elements.push_back(Element(u"f", 100, 260));
  elements.back()->Text = u"fi";
  const TResult r = Analyse(elements, false);
  EXPECT_EQ(r.Lines, (std::vector<std::u16string>{u"ab cd", u"x", u"fi"}));
  // Every character of "ab cd" has a box: the blank's fills the gap.
  ASSERT_EQ(r.Spans[0].size(), 5u);
  EXPECT_EQ(r.Spans[0][2], std::make_pair(110.0, 114.0));
  EXPECT_EQ(r.Spans[0][3], std::make_pair(114.0, 119.0));
}

// An element of glyphs that advance AAdvance each from AX, with ink from
// AInkLeft to AInkRight of each advance (past it for an overhang); the
// glyphs from AShiftFrom on are moved AShift further.
namespace {
struct TAdvanced {
  const char16_t* Text;
  double X, Advance, InkLeft, InkRight;
  size_t ShiftFrom = 0;
  double Shift = 0;

  std::unique_ptr<TvnFormatingTextElement> Make() const {
    const std::u16string text = Text;
    auto e = Element(text, X + InkLeft, 200);
    for (size_t i = 0; i < text.size(); ++i) {
      const double pen = X + static_cast<double>(i) * Advance + (ShiftFrom > 0 && i >= ShiftFrom ? Shift : 0);
      e->AdvanceRects.emplace_back(pen, 190, Advance, 10);
      e->CharBoundingRect[i] = TvnFormatingRect(pen + InkLeft, 190, InkRight - InkLeft, 10);
    }
    e->CompleteBoundingRect();
    return e;
  }
};
}  // namespace

// Word gaps inside an element, the gap that starts a new line element and
// the gap that writes a blank between elements are measured between the
// glyphs' advances, not their inks (spaces of 3 points, size 8).
TEST(LineAnalyzer, WordAndElementGapsGoByTheAdvances) {
  struct TCase {
    const char* Name;
    std::vector<TAdvanced> Elements;
    std::vector<std::u16string> Lines;
  };
  const TCase cases[] = {
      // Tabular digits: ink 2 wide in advances of 6, ink gaps of 4 (over
      // 0.6 spaces), no gap between the advances.
      {"tabular digits", {{u"1155", 100, 6, 2, 4}}, {u"1155"}},
      // An overhanging ink (ink gap 1.5) over an advance gap of 2.5 (over
      // 0.6 spaces): a word break.
      {"overhang over a word gap", {{u"abcd", 100, 5, 0, 6, 2, 2.5}}, {u"ab cd"}},
      // Two elements whose inks are 10 apart (over three spaces: no join)
      // and whose advances touch: one line element, no blank.
      {"narrow inks in touching advances", {{u"1", 100, 12, 5, 7}, {u"1", 112, 12, 5, 7}}, {u"11"}},
      // Advances 3.5 apart (over one space), overhanging inks 1.5 apart.
      {"a blank between elements", {{u"ab", 100, 5, 0, 7}, {u"cd", 113.5, 5, 0, 5}}, {u"ab cd"}},
  };
  for (const TCase& c : cases) {
    TvnFormatingTextElements elements;
    for (const TAdvanced& element : c.Elements) elements.push_back(element.Make());
    EXPECT_EQ(Analyse(elements, false).Lines, c.Lines) << c.Name;
  }
}

// One rule for every word gap, inside an element (after its first
// character too) and between two elements: a gap between two glyphs'
// advances is a word break when it is over an eighth of the em (the
// element's EmWidth, else its font's size: 1 point at size 8) and over 0.4
// of the space (the element's own width when the collector gave one, else
// the measured one: 3 points, so 1.2); a space wider than half an em does
// not count.
TEST(LineAnalyzer, OneWordGapRuleAgainstTheSizeAndTheSpace) {
  struct TCase {
    const char* Name;
    std::vector<TAdvanced> Elements;
    double Space;  // the elements' own space width, 0: none
    double Em;     // the elements' em, 0: none
    std::vector<std::u16string> Lines;
  };
  const TCase cases[] = {
      // "[(1)-686(Introduction)]TJ": the gap follows the first character.
      {"after the first character", {{u"1Intro", 100, 5, 0, 5, 1, 2}}, 0, 0, {u"1 Intro"}},
      {"inside an element", {{u"abcd", 100, 5, 0, 5, 2, 1.5}}, 0, 0, {u"ab cd"}},
      {"between two elements", {{u"ab", 100, 5, 0, 5}, {u"cd", 111.5, 5, 0, 5}}, 0, 0, {u"ab cd"}},
      {"under a word gap", {{u"ab", 100, 5, 0, 5}, {u"cd", 111, 5, 0, 5}}, 0, 0, {u"abcd"}},
      // The same 1.5-point gap against an own space of 4 points (half an
      // em: 1.6) and of 3 points (1.2).
      {"own space wider than the measured one", {{u"abcd", 100, 5, 0, 5, 2, 1.5}}, 4, 0, {u"abcd"}},
      {"own space as wide", {{u"abcd", 100, 5, 0, 5, 2, 1.5}}, 3, 0, {u"ab cd"}},
      // A condensed face: its own space of 2 points leaves the em to decide
      // (1 point), so a 1.1-point gap is a word gap that the measured 3
      // points would miss.
      {"own space narrower", {{u"ab", 100, 5, 0, 5}, {u"cd", 111.1, 5, 0, 5}}, 2, 0, {u"ab cd"}},
      // A "space" of 6 points (three quarters of an em) raises nothing.
      {"own space over half an em", {{u"ab", 100, 5, 0, 5}, {u"cd", 111.1, 5, 0, 5}}, 6, 0, {u"ab cd"}},
      // An em of 16 points: 1.5 points are no word gap, 2.1 are.
      {"a larger em", {{u"abcd", 100, 5, 0, 5, 2, 1.5}}, 0, 16, {u"abcd"}},
      {"a larger em, a wider gap", {{u"abcd", 100, 5, 0, 5, 2, 2.1}}, 0, 16, {u"ab cd"}},
  };
  for (const TCase& c : cases) {
    TvnFormatingTextElements elements;
    for (const TAdvanced& element : c.Elements) {
      elements.push_back(element.Make());
      elements.back()->SpaceWidth = c.Space;
      elements.back()->EmWidth = c.Em;
    }
    EXPECT_EQ(Analyse(elements, false).Lines, c.Lines) << c.Name;
  }
}

// Between two elements the narrower of their word gaps decides, so that a
// change of font (or of size) with no gap at the change is no word gap,
// whatever either font's space: here the second element's space is a
// hairline, the first's 3 points, and the elements meet or lie a fraction
// of a point apart.
TEST(LineAnalyzer, AChangeOfFontIsNoWordGapWithoutAGap) {
  struct TCase {
    const char* Name;
    double Gap;
    double SecondSpace;
    std::vector<std::u16string> Lines;
  };
  const TCase cases[] = {
      {"touching", 0, 0.01, {u"youre"}},
      {"a rounding apart", 0.02, 0.01, {u"youre"}},
      {"a kern apart", 0.3, 0.01, {u"youre"}},
      {"a word gap apart", 1.5, 0.01, {u"you re"}},
  };
  for (const TCase& c : cases) {
    TvnFormatingTextElements elements;
    elements.push_back(TAdvanced{u"you", 100, 5, 0, 5}.Make());
    elements.back()->SpaceWidth = 3;
    elements.push_back(TAdvanced{u"re", 115 + c.Gap, 5, 0, 5}.Make());
    elements.back()->SpaceWidth = c.SecondSpace;
    EXPECT_EQ(Analyse(elements, false).Lines, c.Lines) << c.Name;
  }
}

// Elements in a turned line frame (here a half turn: text upside down,
// its next line above it on the page) form lines in their frame as
// upright ones do on the page, apart from the upright lines; the block of
// their lines stands among the upright lines by the page y where its first
// line starts. A half turn whose zero carries either sign is one frame.
// The lines report the glyphs' page boxes, and a blank between two
// elements the gap's box turned back onto the page.
TEST(LineAnalyzer, TurnedFramesReadApartAndReportPageBoxes) {
  TvnLineFrame upsideDown;
  upsideDown.Ux = -1, upsideDown.Uy = 0, upsideDown.Nx = 0, upsideDown.Ny = -1;
  TvnLineFrame otherZero = upsideDown;
  otherZero.Uy = -0.0;
  TvnFormatingTextElements elements;
  elements.push_back(Element(u"top", 100, 100));
  // Frame x -400 .. -390 and -385 .. -375 on the frame's base -200 (page y
  // 200): a gap of 5 between them, a word gap (over 1.2 points).
  for (auto [text, x, frame] : {std::tuple{u"ab", -400.0, upsideDown}, std::tuple{u"cd", -385.0, otherZero}}) {
    auto e = Element(text, x, -200);
    e->Frame = frame;
    // Page boxes that tell themselves apart from the frame boxes turned.
    for (size_t i = 0; i < e->CharBoundingRect.size(); ++i)
      e->PageRects.push_back(TvnFormatingRect(1000 + x + double(i), 7, 1, 1));
    elements.push_back(std::move(e));
  }
  elements.push_back(Element(u"bottom", 100, 300));
  // Upright text read as before: the turned block goes before "bottom".
  TResult r = Analyse(elements, false);
  EXPECT_EQ(r.Lines, (std::vector<std::u16string>{u"top", u"ab cd", u"bottom"}));
  ASSERT_EQ(r.Spans.size(), 3u);
  // The glyphs' page boxes, and between them the gap from frame x -390 to
  // -385: page x 385 to 390.
  EXPECT_EQ(r.Spans[1], (std::vector<std::pair<double, double>>{{600, 601}, {601, 602}, {385, 390}, {615, 616},
                                                                 {616, 617}}));
  // A frame whose next line lies on the other side (a mirrored matrix) is
  // another frame, its elements another line.
  TvnFormatingTextElements mirrored;
  for (auto [text, x, ny] : {std::tuple{u"ab", -400.0, -1.0}, std::tuple{u"cd", -385.0, 1.0}}) {
    auto e = Element(text, x, -200);
    e->Frame = upsideDown;
    e->Frame.Ny = ny;
    mirrored.push_back(std::move(e));
  }
  EXPECT_EQ(Analyse(mirrored, false).Lines.size(), 2u);
}

TEST(LineAnalyzer, ListHelpersAndTheirBounds) {
  TvnFormatingTextElements elements;
  auto e = Element(u"ab", 10.4, 20.6);
  elements.push_back(std::move(e));
  THalfSizeMeasurer measurer;
  TvnWideStringList list;
  TvnLineAnalyzer analyzer(elements, list, &measurer);
  analyzer.Analyze();
  ASSERT_EQ(list.GetCount(), 1);
  TvnIntRect rect;
  ASSERT_TRUE(GetLineRect(&list, 0, 1, rect));
  EXPECT_EQ(rect.Left, 10);
  EXPECT_EQ(rect.Top, 10);
  EXPECT_EQ(rect.Right, 16);
  EXPECT_EQ(rect.Bottom, 21);
  EXPECT_TRUE(GetLineRect(&list, 0, 2, rect));
  for (int charIndex : {0, 3}) {
    EXPECT_FALSE(GetLineRect(&list, 0, charIndex, rect));
    EXPECT_EQ(rect.Left + rect.Top + rect.Right + rect.Bottom, 0);
  }
  EXPECT_FALSE(GetLineRect(&list, 1, 1, rect));  // one past the last line
  EXPECT_FALSE(GetLineRect(&list, -1, 1, rect));
  EXPECT_FALSE(GetLineRect(nullptr, 0, 1, rect));
  list.Add(u"no line object");
  EXPECT_FALSE(GetLineRect(&list, 1, 1, rect));
  EXPECT_EQ(GetLineText(&list, 0), u"ab");
  EXPECT_EQ(GetLineText(&list, 2), u"");
  EXPECT_EQ(GetLineText(nullptr, 0), u"");
}

TEST(LineAnalyzer, SortingByStartYKeepsTheOrderOfEqualLines) {
  TvnWideStringList list;
  for (char16_t c = u'a'; c <= u'g'; ++c) list.AddObject(std::u16string(1, c), new TvnLine());
  list.CustomSort(CompareLinesByStartY);
  std::u16string order;
  for (int i = 0; i < list.GetCount(); ++i) order += list.Get(i);
  EXPECT_EQ(order, u"abcdefg");
  dynamic_cast<TvnLine*>(list.vnGetObject(2))->SetStartY(-1);
  list.CustomSort(CompareLinesByStartY);
  EXPECT_EQ(list.Get(0), u"c");
  EXPECT_EQ(list.Get(1), u"a");
}

TEST(LineAnalyzer, SpaceWidthRules) {
  struct TZero : TvnTextMeasurer {
    int32_t LastSize = -1;
    int32_t TextWidthOf(const std::u16string&, const vnFont::TvnFont& AFont) override {
      LastSize = AFont.GetSize();
      return 0;
    }
  } zero;
  TvnFormatingTextElements elements;
  TvnWideStringList list;
  TvnLineAnalyzer analyzer(elements, list, &zero);
  TvnFormatingTextElement e;
  e.Font = vnFont::TvnFont("Arial", 0, 0, 0);
  EXPECT_EQ(analyzer.SpaceWidth(e), 1);  // never below one pixel
  EXPECT_EQ(zero.LastSize, 8);           // a size-0 font measures as 8
}

TEST(LineAnalyzer, InstalledFacesMeasureInScreenPixels) {
  TvnFreeTypeTextMeasurer measurer;
  const int32_t space = measurer.TextWidthOf(u" ", vnFont::TvnFont("Arial", 12, 0, 0));
  EXPECT_GE(space, 3);
  EXPECT_LE(space, 5);
  EXPECT_EQ(measurer.TextWidthOf(u" ", vnFont::TvnFont("Arial", 12, 0, 0)), space);
  EXPECT_GT(measurer.TextWidthOf(u"WWW", vnFont::TvnFont("Arial", 12, 0, 0)), 3 * space);
}

TEST(LineAnalyzer, HostileCoordinatesEndCleanly) {
  TvnFormatingTextElements elements;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  elements.push_back(Element(u"ab", nan, 10));
  elements.push_back(Element(u"cd", 10, std::numeric_limits<double>::infinity()));
  elements.push_back(Element(u"", 5, 5));
  elements.push_back(nullptr);
  // Many separate pieces on one base, far apart.
  for (int i = 0; i < 20000; ++i) elements.push_back(Element(u"x", i * 40.0, 300));
  EXPECT_NO_THROW(Analyse(elements, false));
  EXPECT_NO_THROW(Analyse(elements, true));
}

TEST(LineAnalyzer, EqualsTheLiteralAnalysisOnRandomPages) {
  std::mt19937 rng(12345), frameRng(777);
  THalfSizeMeasurer measurer;
  const double h = std::sqrt(0.5), tilt = std::atan(1.0) + 0.5 * TvnLineFrame::kTolerance;
  const TvnLineFrame frames[] = {
      {0, -1, 1, 0},                                                     // a quarter turn
      {-1, 0, 0, -1},                                                    // a half turn
      {-1, -0.0, 0, -1},                                                 // its zero's other sign
      {h, -h, h, h},                                                     // 45 degrees
      {std::cos(tilt), -std::sin(tilt), std::sin(tilt), std::cos(tilt)},  // a hair past
      {-1, 0, 0, 1},                                                     // mirrored
  };
  // Half the elements of those pages stay upright.
  std::uniform_int_distribution<int> frameIndex(0, 2 * static_cast<int>(std::size(frames)) - 1);
  int scripts = 0, lines = 0, turned = 0;
  for (int page = 0; page < 300; ++page) {
    const bool formatting = page % 2 == 1;
    std::uniform_int_distribution<int> count(1, 40), baseIndex(0, 6), sizeIndex(0, 2), len(1, 5), xs(0, 300),
        nudge(0, 9);
    static const int kSizes[] = {6, 8, 12};
    static const double kBases[] = {100, 100.1, 103, 112, 130, 131, 150};
    TvnFormatingTextElements a, b;
    const int n = count(rng);
    for (int k = 0; k < n; ++k) {
      const int size = kSizes[sizeIndex(rng)];
      std::u16string text;
      const int l = len(rng);
      for (int c = 0; c < l; ++c) text.push_back(nudge(rng) == 0 ? u' ' : char16_t(u'a' + nudge(rng)));
      const double x = xs(rng);
      const double base = kBases[baseIndex(rng)];
      auto e = Element(text, x, base, size * 0.6, size * 0.8, size);
      // Some glyphs pushed right, for word breaks inside elements.
      for (size_t g = 1; g < e->CharBoundingRect.size(); ++g)
        if (nudge(rng) < 2) e->CharBoundingRect[g].SetX(e->CharBoundingRect[g].X() + 5);
      e->CompleteBoundingRect();
      // Every third page: elements in turned frames too, some with their
      // page boxes, some without, some a hair off another's direction.
      if (page % 3 == 2) {
        const int f = frameIndex(frameRng);
        if (f < static_cast<int>(std::size(frames))) {
          e->Frame = frames[f];
          if (frameIndex(frameRng) % 2 == 0)
            for (const TvnFormatingRect& r : e->CharBoundingRect) {
              const TvnFormatingRect p = e->Frame.ToPage(r);
              e->PageRects.emplace_back(p.X() + 0.5, p.Y(), p.Width(), p.Height());
            }
        }
      }
      b.push_back(std::make_unique<TvnFormatingTextElement>(*e));
      a.push_back(std::move(e));
    }
    TvnWideStringList list;
    TvnLineAnalyzer analyzer(a, list, &measurer);
    analyzer.SetNeedFormatting(formatting);
    analyzer.Analyze();

    std::vector<TvnFormatingTextElement*> raw;
    for (auto& e : b) raw.push_back(e.get());
    TvnWideStringList scratch;
    TvnLineAnalyzer spaces(b, scratch, &measurer);
    const auto expected = line_oracle::Analyze(
        raw, formatting, [&](const TvnFormatingTextElement& e) { return spaces.SpacePoints(e); },
        [&](const TvnFormatingTextElement& e) { return spaces.WordGapPoints(e); });

    ASSERT_EQ(list.GetCount(), static_cast<int>(expected.size())) << "page " << page;
    for (int i = 0; i < list.GetCount(); ++i) {
      SCOPED_TRACE(testing::Message() << "page " << page << " line " << i);
      EXPECT_EQ(list.Get(i), expected[static_cast<size_t>(i)].Text);
      auto* line = dynamic_cast<TvnLine*>(list.vnGetObject(i));
      ASSERT_NE(line, nullptr);
      ASSERT_EQ(line->GetRectSize(), static_cast<int>(expected[static_cast<size_t>(i)].Rects.size()));
      for (int r = 0; r < line->GetRectSize(); ++r) {
        EXPECT_DOUBLE_EQ(line->GetRect(r)->Left(), expected[static_cast<size_t>(i)].Rects[static_cast<size_t>(r)].X());
        EXPECT_DOUBLE_EQ(line->GetRect(r)->Top(), expected[static_cast<size_t>(i)].Rects[static_cast<size_t>(r)].Y());
      }
    }
    for (size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(a[k]->TextAlignment, b[k]->TextAlignment) << "page " << page;
      scripts += a[k]->TextAlignment != ftaBaseLine;
      turned += !a[k]->Frame.Upright();
    }
    lines += list.GetCount();
  }
  // The pages reach the merges, not only the plain paths.
  EXPECT_GT(scripts, 50);
  EXPECT_GT(lines, 1000);
  EXPECT_GT(turned, 500);
}
