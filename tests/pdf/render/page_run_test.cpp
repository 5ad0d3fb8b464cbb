#include <string>

#include <gtest/gtest.h>

#include "../graphics/graphics_test_util.h"
#include "../content/recording_device.h"
#include "pdf/content/vn_pd_contents.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/render/vn_page_run.h"

namespace {

// Runs AContents (a resolved "Contents" value) as page APageNum with no
// resources and no appearances.
void RunPage(TGraphicsTestPdf& APdf, TvnPDBaseObject* AContents, TvnPDExportDevice* ADev, int APageNum,
             TvnPDRect* ACrop) {
  TvnPageRunSource source;
  source.Doc = &APdf.Doc();
  source.Contents = AContents;
  source.PageNum = APageNum;
  TvnPageRun run(std::move(source));
  run.Draw(ADev, 72, 72, 0, nullptr, ACrop);
}

// Streams join with a line end between them: "10" at the end of one and
// "20" at the start of the next are two operands.
TEST(PageRun, JoinsStreamsClipsAndEndsThePage) {
  TGraphicsTestPdf pdf({
      "[4 0 R 5 0 R 6 0 R 7 0 R]",                                    // 3
      TGraphicsTestPdf::Stream("", "q 1 0 0 1 0 0 cm 0 0 m 10"),      // 4
      "null",                                                          // 5
      TGraphicsTestPdf::Stream("", "20 l S Q 1 2 m"),                 // 6
      TGraphicsTestPdf::Stream("", " 3 4 l S"),                        // 7
      TGraphicsTestPdf::Stream("", "0 0 m 1 1 l S"),                   // 8
  });
  TvnPDContents contents(&pdf.Doc(), nullptr, pdf.Obj(3));
  EXPECT_EQ(contents.StreamCount(), 4);
  ASSERT_NE(contents.GetStream(1), nullptr);
  EXPECT_EQ(contents.GetStream(1)->BaseObject(), pdf.Obj(6));  // the null is left out
  EXPECT_EQ(contents.GetStream(3), nullptr);
  EXPECT_EQ(contents.GetStream(5), nullptr);

  TRecordingDevice dev;
  TvnPDRect crop(0, 0, 100, 50);
  RunPage(pdf, pdf.Obj(3), &dev, 3, &crop);
  EXPECT_EQ(Joined(dev.Log),
            "StartPage 3; Clip [0,0 100,0 100,50 0,50 0,0 z]; SaveState; SaveState; UpdateCTM 1 0 0 1 0 0; "
            "Stroke [0,0 10,20]; RestoreState; Stroke [1,2 3,4]; RestoreState; EndPage");

  // A single stream, no valid crop box: no clip.
  TvnPDContents single(&pdf.Doc(), nullptr, pdf.Obj(8));
  EXPECT_EQ(single.StreamCount(), 1);
  TRecordingDevice dev2;
  TvnPDRect unset;
  RunPage(pdf, pdf.Obj(8), &dev2, 0, &unset);
  EXPECT_EQ(Joined(dev2.Log), "StartPage 0; SaveState; Stroke [0,0 1,1]; RestoreState; EndPage");
}

TEST(PageRun, BrokenContentStillEndsThePage) {
  // A device that fails half-way: the page still ends.
  struct TFailingDevice : TRecordingDevice {
    void Stroke(TvnPDState* s) override {
      TRecordingDevice::Stroke(s);
      throw std::runtime_error("device failure");
    }
  } dev;
  TGraphicsTestPdf pdf({TGraphicsTestPdf::Stream("", "0 0 m 1 1 l S 0 0 m 2 2 l S")});
  RunPage(pdf, pdf.Obj(3), &dev, 0, nullptr);
  EXPECT_EQ(Joined(dev.Log), "StartPage 0; SaveState; Stroke [0,0 1,1]; RestoreState; EndPage");
}

}  // namespace

namespace {

TEST(PageRun, UndecodableStreamIsLeftOut) {
  TGraphicsTestPdf pdf({
      "[4 0 R 5 0 R]",                                                              // 3
      TGraphicsTestPdf::Stream("/Filter /FlateDecode", "not deflate data"),        // 4
      TGraphicsTestPdf::Stream("", "0 0 m 1 1 l S"),                              // 5
  });
  TRecordingDevice dev;
  RunPage(pdf, pdf.Obj(3), &dev, 0, nullptr);
  EXPECT_EQ(Joined(dev.Log), "StartPage 0; SaveState; Stroke [0,0 1,1]; RestoreState; EndPage");
}

}  // namespace
