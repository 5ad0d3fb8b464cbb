// Whole pages through the page run and the image device: hostile content
// leaves the rest of the page painted.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/tools/render_fixtures.h"
#include "tests/tools/render_page.h"

namespace {

namespace fs = std::filesystem;

TEST(PageRenderTest, HostileContentLeavesTheRestOfThePagePainted) {
  // A singular cm, an extra Q, coordinates of 1e9 and a 100000 x 100000
  // image (with almost no data), then a green square that must be painted.
  std::string content =
      "q 0 0 0 0 0 0 cm 1 0 0 rg 0 0 300 200 re f Q Q Q "
      "q 0 0 1 rg 0 0 m 1e9 3e8 l -1e9 1e9 l h f Q "
      "q 300 0 0 200 0 0 cm /Im1 Do Q "
      "0 1 0 rg 200 20 60 60 re f";
  std::string pdf = render_fixtures::MakePdf(
      content, "/XObject << /Im1 5 0 R >>",
      {render_fixtures::Stream("/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /BitsPerComponent 8 "
                               "/ColorSpace /DeviceGray",
                               std::string(64, '\x80'))});
  fs::path file = fs::temp_directory_path() / "sv_hostile_page.pdf";
  std::ofstream(file, std::ios::binary) << pdf;
  auto start = std::chrono::steady_clock::now();
  render_metric::RgbImage img;
  std::string error;
  ASSERT_TRUE(render_page::Render(file.string(), 1, 150, "", img, error)) << error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
  ASSERT_EQ(img.Width, 625);
  ASSERT_EQ(img.Height, 417);
  // The green square (200..260 x 20..80 points) at 150 dpi.
  int x = int(230 * 150 / 72.0), y = img.Height - int(50 * 150 / 72.0);
  EXPECT_EQ(img.At(x, y, 0), 0);
  EXPECT_EQ(img.At(x, y, 1), 255);
  EXPECT_EQ(img.At(x, y, 2), 0);
  fs::remove(file);
}

}  // namespace
