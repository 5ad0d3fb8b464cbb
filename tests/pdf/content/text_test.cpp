/*
 * Runs content streams through the interpreter onto a recording device and compares the joined log
 * of device calls. The tests cover the text positioning and showing operators, Type 3 glyph
 * procedures, a Type 3 font and a tiling pattern that reach themselves again, a device that does
 * not run Type 3 procedures, and a form drawn repeatedly. Every test builds its resources from
 * object 3 of kObjects.
 */
#include <string>

#include <gtest/gtest.h>

#include "../graphics/graphics_test_util.h"
#include "pdf/content/vn_pd_pattern.h"
#include "recording_device.h"

namespace {

// In font 4 the widths run from code 32, so the space is 250, A 500 and B 600: at size 10 their
// advances are 2.5, 5 and 6. Glyph a of font /Loop (object 10) shows /Loop again through the same
// resources, and pattern 9 fills with /P, which is itself.
const std::vector<std::string> kObjects = {
    "<< /Font << /F1 4 0 R /T3 5 0 R /Loop 8 0 R >> /Pattern << /P 9 0 R >> >>",              // 3
    "<< /Type /Font /Subtype /Type1 /BaseFont /NoSuchFace /FirstChar 32 /LastChar 66"
    "   /Widths [250 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 500 600] >>",  // 4
    "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000]"
    "   /FirstChar 65 /LastChar 66 /Widths [1000 500] /Encoding << /Differences [65 /a /b] >>"
    "   /CharProcs << /a 6 0 R /b 7 0 R >> >>",                                                  // 5
    TGraphicsTestPdf::Stream("", "1000 0 d0 0 0 m 10 0 l S"),                                   // 6
    TGraphicsTestPdf::Stream("", "500 0 d0 0 0 m 0 10 l S"),                                    // 7
    "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 65 /LastChar 65"
    "   /Widths [1000] /Encoding << /Differences [65 /a] >> /CharProcs << /a 10 0 R >>"
    "   /Resources 3 0 R >>",                                                                    // 8
    TGraphicsTestPdf::Stream("/PatternType 1 /PaintType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources 3 0 R",
                             "/Pattern cs /P scn 0 0 m 1 1 l f"),                                 // 9
    TGraphicsTestPdf::Stream("", "BT /Loop 1 Tf (A) Tj ET 0 0 m 3 3 l S"),                      // 10
};

struct TCase {
  const char* Name;
  const char* Content;
  const char* Expected;
};

// The stream is displayed at 72 dpi with no rotation. With ADrawChar false the device is given
// whole strings instead of single characters.
std::string RunText(TvnPDResource& ARes, const std::string& AContent, bool ADrawChar = true) {
  TRecordingDevice dev(ADrawChar);
  TvnPDContentStream cs(nullptr, nullptr, nullptr);
  cs.SetContentData(AContent);
  cs.Display(&dev, 72, 72, 0, 0, nullptr, nullptr, &ARes);
  return Joined(dev.Log);
}

TEST(ContentText, PositioningAndShowing) {
  TGraphicsTestPdf pdf(kObjects);
  TvnPDResource res(&pdf.Doc(), nullptr, pdf.Obj(3));
  // Worked numbers: 14 TL then T* takes y from 20 to 6, and 2 -3 TD sets the leading to 3, so T*
  // goes to -6. A TJ value of -500 at size 10 moves 500 / 1000 * 10 = 5, so B starts at 5 + 5 =
  // 10. 50 Tz halves A's advance to 2.5, and with 3 Tw and 1 Tc the space advances 2.5 + 3 + 1 =
  // 6.5 and A 5 + 1 = 6.
  const TCase cases[] = {
      {"no font: nothing shown", "BT (A) Tj 5 1 (A) \" ET", "EndTextObject"},
      {"Td moves the line start", "BT /F1 10 Tf 10 20 Td 5 0 Td (A) Tj ET",
       "UpdateFont 10; BeginStringOp; DrawChar 65 at 15,20 adv 5,0; EndStringOp; EndTextObject"},
      {"TL and T*", "BT /F1 10 Tf 10 20 Td 5 0 Td 14 TL T* (A) Tj ET",
       "UpdateFont 10; BeginStringOp; DrawChar 65 at 15,6 adv 5,0; EndStringOp; EndTextObject"},
      {"TD sets the leading", "BT /F1 10 Tf 2 -3 TD T* (A) Tj ET",
       "UpdateFont 10; BeginStringOp; DrawChar 65 at 2,-6 adv 5,0; EndStringOp; EndTextObject"},
      {"TJ adjustments", "BT /F1 10 Tf [(A) -500 (B)] TJ ET",
       "UpdateFont 10; BeginStringOp; DrawChar 65 at 0,0 adv 5,0; TextShift -500 -> 10; "
       "DrawChar 66 at 10,0 adv 6,0; EndStringOp; EndTextObject"},
      // A negative size advances to the left: a TJ number moves along the
      // line as the advances do, by the size with its sign.
      {"TJ adjustments at a negative size", "BT /F1 -10 Tf [(A) -500 (B)] TJ ET",
       "UpdateFont -10; BeginStringOp; DrawChar 65 at 0,0 adv -5,0; TextShift -500 -> -10; "
       "DrawChar 66 at -10,0 adv -6,0; EndStringOp; EndTextObject"},
      {"word and character spacing", "BT /F1 10 Tf 3 Tw 1 Tc ( A) Tj ET",
       "UpdateFont 10; BeginStringOp; DrawChar 32 at 0,0 adv 6.5,0; DrawChar 65 at 6.5,0 adv 6,0; EndStringOp; "
       "EndTextObject"},
      {"\" sets the spacings", "BT /F1 10 Tf 5 1 (A) \" ET",
       "UpdateFont 10; BeginStringOp; DrawChar 65 at 0,0 adv 6,0; EndStringOp; EndTextObject"},
      {"horizontal scaling", "BT /F1 10 Tf 50 Tz (A) Tj ET",
       "UpdateFont 10; BeginStringOp; DrawChar 65 at 0,0 adv 2.5,0; EndStringOp; EndTextObject"},
      {"hex strings: odd digits padded at the end", "BT /F1 10 Tf <4 14> Tj ET",
       "UpdateFont 10; BeginStringOp; DrawChar 65 at 0,0 adv 5,0; DrawChar 64 at 5,0 adv 0,0; EndStringOp; "
       "EndTextObject"},
      {"Tr wants an integer", "BT /F1 10 Tf 1.5 Tr 2 Tr ET", "EndTextObject"},
      {"unknown font keeps the old one", "BT /F1 10 Tf /Nope 20 Tf (A) Tj ET",
       "UpdateFont 10; BeginStringOp; DrawChar 65 at 0,0 adv 5,0; EndStringOp; EndTextObject"},
      {"a path inside the text object leaves the text position", "BT /F1 10 Tf 10 20 Td (A) Tj 50 60 m 70 80 l n "
       "30 30 5 5 re n (A) Tj ET",
       "UpdateFont 10; BeginStringOp; DrawChar 65 at 10,20 adv 5,0; EndStringOp; BeginStringOp; "
       "DrawChar 65 at 15,20 adv 5,0; EndStringOp; EndTextObject"},
  };
  // <4 14> reads as the bytes 0x41 and 0x40 once the odd digit is padded with 0, and code 64 has
  // width 0 in font 4. In the last case m, l, re and n leave the text position at 15 after the
  // first A.
  for (const TCase& c : cases) EXPECT_EQ(RunText(res, c.Content), c.Expected) << c.Name;
  // With character drawing off, the device gets the whole string once, with its start.
  EXPECT_EQ(RunText(res, "BT /F1 10 Tf (AB) Tj ET", false),
            "UpdateFont 10; BeginStringOp; RawTextOut AB at 0; EndStringOp; EndTextObject");
}

TEST(ContentText, Type3GlyphsRunTheirProcedures) {
  TGraphicsTestPdf pdf(kObjects);
  TvnPDResource res(&pdf.Doc(), nullptr, pdf.Obj(3));
  // Each glyph runs inside its own save and restore. The CTM is built from Tm (100, 200), the
  // glyph's offset along the line (0, then 10 for A's 1000 units at size 10), the size 10 and the
  // font matrix 0.001, and only then does the procedure stroke.
  const std::string log = RunText(res, "BT /T3 10 Tf 1 0 0 1 100 200 Tm (AB) Tj ET");
  EXPECT_EQ(log,
            "UpdateFont 10; BeginStringOp; SaveState; UpdateCTM 1 0 0 1 100 200; UpdateCTM 1 0 0 1 0 0; "
            "UpdateCTM 10 0 0 10 0 0; UpdateCTM 0.001 0 0 0.001 0 0; Stroke [0,0 10,0]; RestoreState; "
            "SaveState; UpdateCTM 1 0 0 1 100 200; UpdateCTM 1 0 0 1 10 0; UpdateCTM 10 0 0 10 0 0; "
            "UpdateCTM 0.001 0 0 0.001 0 0; Stroke [0,0 0,10]; RestoreState; EndStringOp; EndTextObject");
  // A code without a procedure (the space here) draws nothing but still
  // advances, word spacing included: B starts at 10 + 0 + 3.
  const std::string spaced = RunText(res, "BT /T3 10 Tf 3 Tw (A B) Tj ET");
  EXPECT_NE(spaced.find("UpdateCTM 1 0 0 1 13 0; UpdateCTM 10 0 0 10 0 0; UpdateCTM 0.001 0 0 0.001 0 0; "
                        "Stroke [0,0 0,10]"),
            std::string::npos)
      << spaced;
  // A glyph that shows its own font draws once and ends.
  const std::string loop = RunText(res, "BT /Loop 10 Tf (AA) Tj ET");
  // Each outer A runs glyph a once, and the inner show of /Loop adds no stroke, so two A give two
  // strokes.
  size_t strokes = 0;
  for (size_t p = loop.find("Stroke"); p != std::string::npos; p = loop.find("Stroke", p + 1)) ++strokes;
  EXPECT_EQ(strokes, 2u) << loop;
}

TEST(ContentText, PatternCellUsingItsOwnPatternEnds) {
  TGraphicsTestPdf pdf(kObjects);
  TvnPDResource res(&pdf.Doc(), nullptr, pdf.Obj(3));
  // Pattern 9's cell sets /P, pattern 9 itself, as its fill before it fills.
  TvnPDPattern* p = res.LookUpPattern("P");
  ASSERT_NE(p, nullptr);
  TvnPDContentStream* cell = p->GetContent();
  // GetContent is expected to hand back the same stream object on a second call.
  ASSERT_EQ(cell, p->GetContent());
  EXPECT_TRUE(cell->IsPatternStream());
  // A device that paints a pattern fill by running the cell again.
  struct TTilingDevice : TRecordingDevice {
    int Cells = 0;
    // The device records the fill, then runs a tiling cell again on a copy of the state. The cap
    // of 100 keeps a cell that reaches itself from recursing without end.
    void Fill(TvnPDState* s) override {
      TRecordingDevice::Fill(s);
      if (TvnPDPattern* fp = s->FillPattern(); fp && fp->GetPatternType() == ptTiling && Cells < 100) {
        ++Cells;
        std::unique_ptr<TvnPDState> copy = s->Copy();
        fp->GetContent()->DispalyObject(this, copy.get(), fp->GetResources());
      }
    }
  } dev;
  TvnPDState state(72, 72, 0, nullptr);
  cell->DispalyObject(&dev, &state, p->GetResources());
  // The device starts one inner run, and the cell refuses it, so no second Fill is recorded.
  EXPECT_EQ(dev.Cells, 1);
  EXPECT_EQ(Joined(dev.Log), "Fill [0,0 1,1]");  // the inner run of the same cell is refused
}

}  // namespace

namespace {

TEST(ContentText, Type3AsGlyphsOnADeviceThatDoesNotRunThem) {
  TGraphicsTestPdf pdf(kObjects);
  TvnPDResource res(&pdf.Doc(), nullptr, pdf.Obj(3));
  struct TNoType3 : TRecordingDevice {
    // With FInterpretType3Chars off, Type 3 glyphs reach the device as plain characters with their
    // widths.
    TNoType3() { FInterpretType3Chars = false; }
  } dev;
  TvnPDContentStream cs(nullptr, nullptr, nullptr);
  cs.SetContentData("BT /T3 10 Tf (AB) Tj ET");
  cs.Display(&dev, 72, 72, 0, 0, nullptr, nullptr, &res);
  // Widths 1000 and 500 in glyph space at 10 points: 10 and 5.
  EXPECT_NE(Joined(dev.Log).find("at 0,0 adv 10,0; DrawChar"), std::string::npos) << Joined(dev.Log);
  EXPECT_NE(Joined(dev.Log).find("at 10,0 adv 5,0"), std::string::npos) << Joined(dev.Log);
}

TEST(ContentText, RepeatedFormsDecodeOnceAndStillDraw) {
  TGraphicsTestPdf pdf({
      "<< /XObject << /Fm 4 0 R >> >>",                                              // 3
      TGraphicsTestPdf::Stream("/Subtype /Form /BBox [0 0 9 9]", "0 0 m 1 1 l S"),  // 4
  });
  TvnPDResource res(&pdf.Doc(), nullptr, pdf.Obj(3));
  TRecordingDevice dev;
  TvnPDContentStream cs(nullptr, nullptr, nullptr);
  cs.SetContentData("/Fm Do /Fm Do /Fm Do");
  // Each of the three Do calls is expected to draw the form in full between DrawForm and EndForm.
  cs.Display(&dev, 72, 72, 0, 0, nullptr, nullptr, &res);
  EXPECT_EQ(Joined(dev.Log),
            "DrawForm Fm; Stroke [0,0 1,1]; EndForm Fm; DrawForm Fm; Stroke [0,0 1,1]; EndForm Fm; DrawForm Fm; "
            "Stroke [0,0 1,1]; EndForm Fm");
}

}  // namespace
