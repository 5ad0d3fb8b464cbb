#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../graphics/graphics_test_util.h"
#include "recording_device.h"

namespace {

struct TCase {
  const char* Name;
  const char* Content;
  const char* Expected;  // the log joined by "; "
};

std::string RunContent(const std::string& AContent, TvnPDResource* AResources = nullptr, bool ALogUpdates = false,
                bool ADrawChar = true) {
  TRecordingDevice dev(ADrawChar);
  dev.LogUpdates = false;
  TvnPDContentStream cs(nullptr, nullptr, nullptr);
  cs.SetContentData(AContent);
  cs.Display(&dev, 72, 72, 0, 0, nullptr, nullptr, AResources);  // set-up calls unlogged
  dev.Log.clear();
  dev.LogUpdates = ALogUpdates;
  TvnPDContentStream again(nullptr, nullptr, nullptr);
  again.SetContentData(AContent);
  again.Display(&dev, 72, 72, 0, 0, nullptr, nullptr, AResources);
  // UpdateAll comes first on every run; drop it.
  std::vector<std::string> log;
  size_t skip = 0;  // the logged members of UpdateAll
  if (ALogUpdates) {
    TRecordingDevice probe(ADrawChar);
    probe.LogUpdates = true;
    TvnPDContentStream empty(nullptr, nullptr, nullptr);
    empty.SetContentData("");
    empty.Display(&probe, 72, 72, 0, 0, nullptr, nullptr, nullptr);
    skip = probe.Log.size();
  }
  for (size_t i = skip; i < dev.Log.size(); ++i) log.push_back(dev.Log[i]);
  return Joined(log);
}

TEST(ContentInterpreter, PathsPaintingAndOperandRules) {
  const TCase cases[] = {
      {"rectangle fill", "10 20 30 40 re f", "Fill [10,20 40,20 40,60 10,60 10,20 z]"},
      {"seven numbers before m use the first two", "1 2 3 4 5 6 7 m 8 9 l S", "Stroke [1,2 8,9]"},
      {"too few operands", "1 m 2 3 l S", ""},
      {"m alone is not painted", "5 5 m S", ""},
      {"no current point: l is dropped", "5 5 l S", ""},
      {"unknown operator drops its operands", "1 2 foo 3 4 m 5 6 l S", "Stroke [3,4 5,6]"},
      {"case matters: b closes, B does not", "0 0 m 1 0 l 1 1 l b 0 0 m 2 0 l 2 2 l B",
       "Fill [0,0 1,0 1,1 0,0 z]; Stroke [0,0 1,0 1,1 0,0 z]; Fill [0,0 2,0 2,2]; Stroke [0,0 2,0 2,2]"},
      {"even-odd forms", "0 0 m 1 1 l f* 0 0 m 1 1 l B*", "EvenOddFill [0,0 1,1]; EvenOddFill [0,0 1,1]; Stroke [0,0 1,1]"},
      {"rectangle widths below one widen", "0 0 0 0.5 re f 0 0 -0.5 2 re f",
       "Fill [0,0 1,0 1,1 0,1 0,0 z]; Fill [0,0 -0.5,0 -0.5,2 0,2 0,0 z]"},
      {"curves v and y", "0 0 m 1 1 2 2 v 3 3 4 4 y S", "Stroke [0,0 0,0 1,1 2,2 3,3 4,4 4,4]"},
      {"clip after the next paint", "0 0 m 9 0 l 9 9 l W n 0 0 m 1 1 l f",
       "Clip [0,0 9,0 9,9]; Fill [0,0 1,1]"},
      {"W then f without a point keeps the clip pending", "W f 0 0 m 5 5 l S",
       "Stroke [0,0 5,5]; Clip [0,0 5,5]"},
      {"W* after W makes it even-odd", "0 0 m 1 1 l W W* n", "EvenOddClip [0,0 1,1]"},
      {"q Q balance", "q q Q Q", "SaveState; SaveState; RestoreState; RestoreState"},
      {"a Q below the floor is ignored", "Q q Q Q", "SaveState; RestoreState"},
      {"open q are closed at the end", "q q", "SaveState; SaveState; RestoreState; RestoreState"},
      {"cm updates the CTM", "2 0 0 2 5 5 cm", "UpdateCTM 2 0 0 2 5 5"},
      {"J wants an integer", "1.0 J 2 J", ""},
      {"marked content is dropped", "/Tag <</MCID 0>> BDC /P BMC EMC /X MP /Y /Z DP BX EX", ""},
      {"strings, arrays, comments", "(a(b)c\\)) [1 [2] <</K 3>>] xx % comment\n0 0 m 1 1 l S", "Stroke [0,0 1,1]"},
      {"stray delimiters are skipped", ") > ] 0 0 m 1 1 l S", "Stroke [0,0 1,1]"},
      {"braces are unknown operators", "1 2 { 0 0 } m 3 3 m 4 4 l S", "Stroke [3,3 4,4]"},
  };
  for (const TCase& c : cases) EXPECT_EQ(RunContent(c.Content), c.Expected) << c.Name;
}

TEST(ContentInterpreter, ColourOperators) {
  const TCase cases[] = {
      {"0.5 g", "0.5 g", "FillColorSpace; FillColor 32768 0 0 0"},
      {"1 g", "1 g", "FillColorSpace; FillColor 65536 0 0 0"},
      {"0.3 rg rounds to nearest", "0.3 0 0 rg", "FillColorSpace; FillColor 19661 0 0 0"},
      {"two numbers before RG are too few", "1 0 RG", ""},
      {"sc with five numbers is ignored", "1 2 3 4 5 sc", ""},
      {"sc with three numbers is taken", "0 0 1 1 k 0 0.5 1 sc", "FillColorSpace; FillColor 0 0 65536 65536; FillColor 0 32768 65536 0"},
      {"SC count must fit the space", "/DeviceCMYK CS 1 1 1 SC", "StrokeColorSpace; StrokeColor 0"},
      {"cs by device name", "/DeviceRGB cs", "FillColorSpace; FillColor 0 0 0 0"},
      {"cs Pattern sets no colour", "/Pattern cs", "FillColorSpace"},
      {"CS Pattern sets the colour", "/Pattern CS", "StrokeColorSpace; StrokeColor 0"},
      {"cs unknown name changes nothing", "/Nope cs", ""},
      {"scn with a name in a one-component space: the name gives 0", "/DeviceGray cs 1 g /DeviceGray cs /P scn",
       "FillColorSpace; FillColor 0 0 0 0; FillColorSpace; FillColor 65536 0 0 0; FillColorSpace; FillColor 0 0 0 0; FillColor 0 0 0 0"},
      {"35 numbers before scn: 32 kept, count mismatch", "/DeviceGray cs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 scn",
       "FillColorSpace; FillColor 0 0 0 0"},
  };
  for (const TCase& c : cases) EXPECT_EQ(RunContent(c.Content, nullptr, true), c.Expected) << c.Name;
}

TEST(ContentInterpreter, ResourcesFormsGuards) {
  TGraphicsTestPdf pdf({
      "<< /XObject << /Fm 4 0 R /Self 5 0 R /Ps 6 0 R /Im 7 0 R /A 8 0 R >>"
      "   /ExtGState << /G1 << /CA 0.25 /ca 0.5 >> /Loop 9 0 R >>"
      "   /ColorSpace << /CS1 /DeviceRGB >> /Shading << /Sh 11 0 R >> >>",                         // 3
      TGraphicsTestPdf::Stream("/Subtype /Form /BBox [0 0 9 9] /Matrix [1 0 0 1 5 0]",
                               "0 0 m 1 1 l S Q Q Q"),                                              // 4
      TGraphicsTestPdf::Stream("/Subtype /Form /BBox [0 0 9 9] /Resources 3 0 R", "/Self Do 0 0 m 2 2 l S"),  // 5
      TGraphicsTestPdf::Stream("/Subtype /PS", ""),                                                // 6
      TGraphicsTestPdf::Stream("/Subtype /Image /Width 1 /Height 1", "x"),                         // 7
      TGraphicsTestPdf::Stream("/Subtype /Form /Resources 3 0 R", "/B Do"),                        // 8
      "<< /SMask << /S /Luminosity /G 10 0 R >> >>",                                               // 9
      TGraphicsTestPdf::Stream("/Subtype /Form /Resources 3 0 R", "/Loop gs 0 0 m 3 3 l S"),       // 10
      "<< /ShadingType 2 /Coords [0 0 1 1] >>",                                                    // 11
  });
  TvnPDResource res(&pdf.Doc(), nullptr, pdf.Obj(3));
  EXPECT_EQ(RunContent("q /Fm Do 0 0 m 7 7 l S Q", &res),
            "SaveState; DrawForm Fm; Stroke [0,0 1,1]; EndForm Fm; Stroke [0,0 7,7]; RestoreState");
  // A form that paints itself runs once; the inner Do finds it in progress.
  EXPECT_EQ(RunContent("/Self Do", &res), "DrawForm Self; Stroke [0,0 2,2]; EndForm Self");
  EXPECT_EQ(RunContent("/Ps Do /Im Do /Missing Do", &res), "DrawImage Im");
  // Only a graphics state that sets a soft mask ends the one in force.
  EXPECT_EQ(RunContent("/G1 gs", &res, true), "StrokeOpacity 0.25; FillOpacity 0.5");
  EXPECT_EQ(RunContent("/Nope gs", &res, true), "");
  EXPECT_EQ(RunContent("/Loop gs", &res, true).rfind("EndExGState; ", 0), 0u);
  // A soft mask that applies its own graphics state ends.
  EXPECT_EQ(RunContent("/Loop gs", &res),
            "DrawForm Tag; Stroke [0,0 3,3]; EndForm Tag; ExGStateforGroup");
  EXPECT_EQ(RunContent("/CS1 cs", &res, true), "FillColorSpace; FillColor 0 0 0 0");
  EXPECT_EQ(RunContent("/Sh sh /None sh", &res),
            "ProcessShadingPattern found; DoPathShade; ProcessShadingPattern none; DoPathShade");
}

TEST(ContentInterpreter, DictionaryContentRunsNothing) {
  TGraphicsTestPdf pdf({"<< /Length 0 >>"});
  TRecordingDevice dev;
  dev.LogUpdates = true;
  TvnPDContentStream cs(&pdf.Doc(), nullptr, pdf.Obj(3));
  cs.Display(&dev, 72, 72, 0, 0, nullptr, nullptr, nullptr);
  TRecordingDevice probe;
  probe.LogUpdates = true;
  probe.UpdateAll(cs.State());
  EXPECT_EQ(dev.Log, probe.Log);  // UpdateAll only
}

TEST(ContentInterpreter, InlineImages) {
  struct TImageCase {
    const char* Name;
    std::string Content;
    const char* Expected;
    std::string Data;
  };
  const TImageCase cases[] = {
      {"abbreviated keys, data by size", std::string("BI /W 2 /H 2 /BPC 8 /CS /G ID \x01" "EI\x03 EI 0 0 m 1 1 l S"),
       "DrawImage inline 4; Stroke [0,0 1,1]", std::string("\x01" "EI\x03", 4)},
      {"data by L", "BI /W 9 /H 9 /L 3 /F /Fl ID abc\nEI 0 0 m 1 1 l S", "DrawImage inline 3; Stroke [0,0 1,1]", "abc"},
      {"ASCII hex data ends at its marker", "BI /W 1 /H 1 /F /AHx ID 4 1 > EI 0 0 m 1 1 l S",
       "DrawImage inline 5; Stroke [0,0 1,1]", "4 1 >"},
      {"filtered data found by the EI scan", "BI /W 9 /H 9 /F /DCT ID xyzEIq EI 0 0 m 1 1 l S",
       "DrawImage inline 6; Stroke [0,0 1,1]", "xyzEIq"},
      // Data that ends right at EI, with no white space before it: the
      // image and what follows are drawn.
      {"filtered data ending at EI", "BI /W 9 /H 9 /IM true /F /CCF ID xyzEI 0 0 m 1 1 l S",
       "DrawImage inline 3; Stroke [0,0 1,1]", "xyz"},
      {"filtered data ending at EI and a delimiter", "BI /W 9 /H 9 /F /CCF ID xyzEI%\n0 0 m 1 1 l S",
       "DrawImage inline 3; Stroke [0,0 1,1]", "xyz"},
      {"filtered data ending at EI and the stream's end", "BI /W 9 /H 9 /F /CCF ID xyzEI", "DrawImage inline 3",
       "xyz"},
      // Sample bytes that read "EI " with binary bytes after them are data.
      {"binary data holding EI", std::string("BI /W 9 /H 9 /F /DCT ID ab" "EI \x01\xFF\x02 EI 0 0 m 1 1 l S"),
       "DrawImage inline 8; Stroke [0,0 1,1]", std::string("ab" "EI \x01\xFF\x02")},
      {"no ID", "BI /W 1 /H 1", "", ""},
      {"no EI: the run ends", "BI /W 1 /F /Fl ID abcdef 0 0 m 1 1 l S", "", ""},
  };
  for (const TImageCase& c : cases) {
    TRecordingDevice dev;
    TvnPDContentStream cs(nullptr, nullptr, nullptr);
    cs.SetContentData(c.Content);
    cs.Display(&dev, 72, 72, 0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(Joined(dev.Log), c.Expected) << c.Name;
    EXPECT_EQ(dev.LastInline, c.Data) << c.Name;
  }
}

TEST(ContentInterpreter, HexStringsAndLiterals) {
  TvnContentToken t;
  const std::pair<const char*, std::string> cases[] = {
      {"<41>", "A"},
      {"<414>", std::string("A@", 2)},
      {"<4 1\n4 2>", "AB"},
      {"<>", ""},
      {"(a\\101\\nb)", "aA\nb"},
      {"(x\\\ny)", "xy"},
      {"(p(q)r)", "p(q)r"},
  };
  for (const auto& [text, bytes] : cases) {
    TvnContentLexer lexer(text);
    lexer.Next(t);
    EXPECT_EQ(t.Kind, TvnContentToken::tkString) << text;
    EXPECT_EQ(t.Text, bytes) << text;
  }
  TvnContentLexer numbers("-.5 +3 1.2.3 99999999999 --4 /A#42c");
  for (double expect : {-0.5, 3.0, 1.2, 99999999999.0, -4.0}) {
    numbers.Next(t);
    EXPECT_TRUE(t.IsNumber());
    EXPECT_DOUBLE_EQ(t.Num, expect);
  }
  numbers.Next(t);
  EXPECT_EQ(t.Kind, TvnContentToken::tkName);
  EXPECT_EQ(t.Text, "ABc");
}

}  // namespace
