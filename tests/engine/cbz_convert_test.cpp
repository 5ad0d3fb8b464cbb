// Re-encoding to WebP: copy-through, the outside tool, the FreeImage
// fall-back, failing and hanging tools, and the process runner.

#include "engine/cbz.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <thread>

#include "engine/execute_and_wait.h"
#include "engine/image_codec.h"
#include "engine_test_support.h"

namespace {

// Writes an executable shell script standing in for the encoder.
QString FakeTool(const TScratch& dir, const QString& name, const QByteArray& body) {
  const QString path = dir.Path(name);
  // The shell header is prepended and the file made owner-executable so it can be run directly as
  // the encoder.
  dir.Write(name, "#!/bin/sh\n" + body + "\n");
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

// Settings naming the encoder (nullopt: the installed one).
TEngineSettings WithTool(const std::optional<QString>& path) {
  TEngineSettings settings;
  settings.CwebpPath = path;
  return settings;
}

class ConvertTest : public ::testing::Test {
 protected:
  TScratch FDir;
  // FDir is declared first, so it is built before FTemp takes its path from it.
  QString FTemp = FDir.Path(QStringLiteral("tmp"));
  std::shared_ptr<TMemoryLog> FLog = std::make_shared<TMemoryLog>();
  // The temp folder is created before each test so that TempFiles can list it.
  void SetUp() override { QDir().mkpath(FTemp); }
  // Lists plain files only; the tests use it to show that every conversion removes its temporary
  // files.
  QStringList TempFiles() const { return QDir(FTemp).entryList(QDir::Files); }
};

TEST_F(ConvertTest, WebpIsCopiedThroughWithOrWithoutTool) {
  const QByteArray webp = WebpBytes(TestImage(10, 10, 1));
  // true uses the installed tool, and false names a path with nothing there.
  for (bool tool : {true, false}) {
    const TEngineSettings o = WithTool(tool ? std::nullopt : std::optional<QString>(FDir.Path(QStringLiteral("none"))));
    std::optional<QByteArray> out = ConvertImageToStream(webp, FTemp, FLog, o);
    ASSERT_TRUE(out.has_value());
    // WebP input comes back byte for byte either way, so it never passes through an encoder.
    EXPECT_EQ(*out, webp);
  }
}

TEST_F(ConvertTest, FormatsThroughTheToolLeaveNoTemporaryFiles) {
  // This test needs the real cwebp and is skipped when none is found.
  if (CwebpPath().isEmpty()) GTEST_SKIP() << "cwebp is not installed (package webp)";
  const QImage image = TestImage(40, 30, 7);
  // The indexed copy adds a paletted BMP to the inputs.
  QImage gray = image.convertToFormat(QImage::Format_Indexed8);
  const QByteArray inputs[] = {PngBytes(image), JpegBytes(image), BmpBytes(image), BmpBytes(gray)};
  for (const QByteArray& in : inputs) {
    std::optional<QByteArray> out = ConvertImageToStream(in, FTemp, FLog);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(DetectImageFormat(*out), kFifWebp);
    std::optional<QImage> back = DecodeImage(*out);
    ASSERT_TRUE(back && !back->isNull());
    EXPECT_EQ(back->size(), QSize(40, 30));
    // The check runs inside the loop, so each format must remove its own temporary files.
    EXPECT_EQ(TempFiles(), QStringList());
  }
  EXPECT_TRUE(FLog->Contains(QStringLiteral("TCbz.ConvertImage done : ")));
}

// A 24-bit BMP as the page renderer writes it: top half red, bottom half
// blue, 5 pixels wide (rows padded to 16 bytes); top-down rows when asked.
QByteArray RendererBmp(bool ATopDown) {
  // Five pixels of three bytes take 15 bytes, rounded up to a multiple of four: 16.
  const int w = 5, h = 4, row = 16;
  // 54 is the 14-byte file header plus the 40-byte info header, both written below.
  QByteArray b(54 + row * h, '\0');
  auto put32 = [&](int pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[pos + i] = char((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, uint32_t(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  // In the BMP format, a negative height means the rows are stored top-down.
  put32(22, ATopDown ? uint32_t(-h) : uint32_t(h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y) {
    // A bottom-up file stores the image's bottom row first, so there the top half is file rows 2
    // and 3.
    const bool top = ATopDown ? y < h / 2 : y >= h / 2;  // file row y
    for (int x = 0; x < w; ++x) {
      char* p = b.data() + 54 + y * row + x * 3;
      // Each pixel is stored as blue, green, red.
      p[0] = top ? 0 : char(255);  // blue
      p[1] = 0;
      p[2] = top ? char(255) : 0;  // red
    }
  }
  return b;
}

TEST_F(ConvertTest, RendererBitmapsKeepTheirOrientation) {
  if (CwebpPath().isEmpty()) GTEST_SKIP() << "cwebp is not installed (package webp)";
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    std::optional<QByteArray> out = ConvertImageToStream(RendererBmp(topDown), FTemp, FLog);
    ASSERT_TRUE(out.has_value());
    std::optional<QImage> back = DecodeImage(*out);
    ASSERT_TRUE(back && !back->isNull());
    ASSERT_EQ(back->size(), QSize(5, 4));
    // In the centre column the top row must be mostly red and the bottom row mostly blue; the
    // loose bounds allow for lossy encoding.
    EXPECT_GT(qRed(back->pixel(2, 0)), 180);
    EXPECT_LT(qBlue(back->pixel(2, 0)), 80);
    EXPECT_GT(qBlue(back->pixel(2, 3)), 180);
    EXPECT_LT(qRed(back->pixel(2, 3)), 80);
    EXPECT_EQ(TempFiles(), QStringList());
  }
}

TEST_F(ConvertTest, FailingToolFallsBackToFreeImage) {
  struct Case {
    const char* name;
    QByteArray body;
  };
  const Case cases[] = {
      {"exits-1", "exit 1"},
      {"no-output", "exit 0"},
      // Writes an empty file and says it worked.
      {"empty", "for a; do last=$a; done; : > \"$last\"; exit 0"},
      // Writes something that is not WebP.
      {"garbage", "for a; do last=$a; done; echo garbage > \"$last\"; exit 0"},
  };
  const QImage gray = TestImage(24, 24, 9).convertToFormat(QImage::Format_Grayscale8);
  for (const Case& c : cases) {
    const TEngineSettings o = WithTool(FakeTool(FDir, QString::fromLatin1(c.name), c.body));
    // Each broken tool must still lead to WebP of the right size through the FreeImage path.
    std::optional<QByteArray> out = ConvertImageToStream(PngBytes(gray), FTemp, FLog, o);
    ASSERT_TRUE(out.has_value()) << c.name;
    EXPECT_TRUE(LooksLikeWebp(*out)) << c.name;
    EXPECT_EQ(DecodeImage(*out)->size(), QSize(24, 24));
    EXPECT_EQ(TempFiles(), QStringList()) << c.name;
  }
}

TEST_F(ConvertTest, HangingToolIsKilledAndFreeImageTakesOver) {
  TEngineSettings o = WithTool(FakeTool(FDir, QStringLiteral("hang"), "exec sleep 30"));
  // The fake sleeps for 30 s, and the elapsed bound below shows the 300 ms limit stopped it
  // instead of waiting the sleep out.
  o.EncoderTimeLimitMs = 300;
  QElapsedTimer t;
  t.start();
  std::optional<QByteArray> out = ConvertImageToStream(PngBytes(TestImage(12, 12, 5)), FTemp, FLog, o);
  EXPECT_LT(t.elapsed(), 10000);
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(LooksLikeWebp(*out));
  EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(ConvertTest, SeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  // Four threads each convert three images with distinct seeds k*10+j; an output counts only if it
  // decodes to its own seed, so temporary files mixed up between threads would bring the total
  // below 12.
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&, k] {
      for (int j = 0; j < 3; ++j) {
        std::optional<QByteArray> out = ConvertImageToStream(PngBytes(TestImage(32, 20, k * 10 + j)), FTemp, FLog);
        if (out && PageSeed(*out) == k * 10 + j) ++good;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(good.load(), 12);
  EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(ConvertTest, NoToolUsesFreeImage) {
  const TEngineSettings o = WithTool(FDir.Path(QStringLiteral("none")));
  // A path with nothing there makes CwebpPath report no tool.
  EXPECT_TRUE(CwebpPath(o).isEmpty());
  std::optional<QByteArray> out = ConvertImageToStream(JpegBytes(TestImage(30, 20, 2)), FTemp, FLog, o);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(DetectImageFormat(*out), kFifWebp);
}

TEST_F(ConvertTest, UnsupportedAndBrokenInputGiveNothing) {
  // A TGA image: FreeImage knows it but the tool gets no file for it.
  QByteArray tga(18, '\0');
  tga[2] = 2;                     // uncompressed true-colour
  tga[12] = 2, tga[14] = 2;       // 2 x 2
  tga[16] = 24;
  tga.append(QByteArray(12, '\x40'));
  // The TGA failure and its log line are checked only when cwebp is installed.
  if (!CwebpPath().isEmpty()) {
    EXPECT_FALSE(ConvertImageToStream(tga, FTemp, FLog).has_value());
    EXPECT_TRUE(FLog->Contains(QStringLiteral("TCbz.ConvertImage failed : ")));
  }
  EXPECT_FALSE(ConvertImageToStream(QByteArray("definitely not an image"), FTemp, FLog).has_value());
  EXPECT_FALSE(ConvertImageToStream(QByteArray(), FTemp, FLog).has_value());
  QByteArray truncated = JpegBytes(TestImage(64, 64, 3)).left(40);
  // A truncated JPEG may or may not convert; it only must not throw.
  EXPECT_NO_THROW(ConvertImageToStream(truncated, FTemp, FLog));
  EXPECT_FALSE(ConvertBitmapToStream(QImage(), FTemp, FLog).has_value());
  EXPECT_EQ(TempFiles(), QStringList());
}

TEST_F(ConvertTest, StaleTemporaryNameIsPassedOver) {
  if (CwebpPath().isEmpty()) GTEST_SKIP() << "cwebp is not installed (package webp)";
  // Another run left this thread's input name behind.
  const QString stale = QStringLiteral("Cbz%1.tmp.png").arg(uint32_t(gettid()));
  FDir.Write(QStringLiteral("tmp/") + stale, "old");
  EXPECT_TRUE(ConvertImageToStream(PngBytes(TestImage(8, 8, 1)), FTemp, FLog).has_value());
  // Only the stale file remains afterwards.
  EXPECT_EQ(TempFiles(), QStringList{stale});
}

TEST_F(ConvertTest, BitmapsAreEncoded) {
  std::optional<QByteArray> out = ConvertBitmapToStream(TestImage(33, 17, 4), FTemp, FLog);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(DecodeImage(*out)->size(), QSize(33, 17));
}

TEST(ExecuteAndWait, ExitCodesTimeLimitAndStartFailure) {
  TExecuteResult ok = ExecuteAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}, 5000);
  EXPECT_TRUE(ok.Finished);
  EXPECT_EQ(ok.ExitCode, 3);
  // Arguments are passed as they are, never through a shell.
  TScratch dir;
  // If this name went through a shell, the semicolon would start a second command that creates
  // pwned.
  const QString odd = dir.Path(QStringLiteral("a b;touch pwned"));
  ExecuteAndWait(QStringLiteral("/bin/touch"), {odd}, 5000);
  EXPECT_TRUE(QFileInfo::exists(odd));
  EXPECT_FALSE(QFileInfo::exists(dir.Path(QStringLiteral("pwned"))));

  QElapsedTimer t;
  t.start();
  // A 200 ms limit on a 30 s sleep must report a timeout long before the sleep would end.
  TExecuteResult hung = ExecuteAndWait(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, 200);
  EXPECT_TRUE(hung.TimedOut);
  EXPECT_FALSE(hung.Finished);
  EXPECT_LT(t.elapsed(), 15000);

  std::atomic<bool> cancel{true};
  // A cancel flag that is already set, with 0 passed as the limit, ends the wait as canceled.
  TExecuteResult canceled = ExecuteAndWait(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, 0, &cancel);
  EXPECT_TRUE(canceled.Canceled);

  // A program that cannot be started throws rather than returning a result.
  EXPECT_THROW(ExecuteAndWait(dir.Path(QStringLiteral("no-such-program")), {}, 1000), std::runtime_error);
}

}  // namespace
