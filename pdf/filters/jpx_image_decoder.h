#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pdf_filters {

// Largest JPEG 2000 image decoded, in samples (pixels x components) at the
// resolution chosen: OpenJPEG keeps 4 bytes per sample while it decodes, so
// this bounds its planes at 256 MiB. Larger images are decoded at a lower
// resolution level when the codestream has one, else refused.
constexpr uint64_t kMaxJpxSamples = 1ull << 26;

// Tiles of one JPEG 2000 image: the decoder's work grows with them, empty
// or not (4096 tiles of 256 x 256 pixels cover 16384 x 16384).
constexpr uint64_t kMaxJpxTiles = 4096;

// Components of one JPEG 2000 image: colour (up to 4 for CMYK), an alpha
// channel and a few spare ones that are dropped.
constexpr int kMaxJpxComponents = 8;

// Colour space the codestream (or its JP2 header) declares.
enum class TvnJpxSpace { Unknown, Gray, RGB, CMYK };

// A decoded JPEG 2000 image: 8 bits per sample, the colour components
// interleaved per pixel, rows top to bottom; the alpha channel (a component
// the JP2 header marks as opacity) on its own.
struct TvnJpxImage {
  int Width = 0;
  int Height = 0;
  int Comps = 0;  // colour components in Samples
  TvnJpxSpace Space = TvnJpxSpace::Unknown;
  std::vector<uint8_t> Samples;  // Width x Height x Comps
  std::vector<uint8_t> Alpha;    // Width x Height, or empty
};

// Decodes JPEG 2000 data (a JP2 file or a bare codestream) with OpenJPEG.
// AMaxW x AMaxH is the largest size the caller will use: resolution levels
// above it are not decoded. Components are brought to the grid of the
// largest one; signed and deep samples to 8 bits; sYCC to RGB. The alpha
// channel is the component the JP2 header marks as opacity; without a mark,
// and with ASMaskInData (the image dictionary asks for its soft mask from
// the data), a component past the colour space's count (gray + 1, RGB + 1,
// CMYK + 1, or 4 of unknown space) is read as opacity. Header sizes and
// component counts are checked before anything is allocated. False (AError
// says why) for data OpenJPEG refuses or an image over the caps; never
// throws for bad data.
// With AIndexValues the colour samples keep their values (palette indexes
// of an Indexed colour space) instead of being scaled to 8 bits.
bool DecodeJpx(const uint8_t* AData, size_t ASize, int AMaxW, int AMaxH, bool ASMaskInData, bool AIndexValues,
               TvnJpxImage& AImage, std::string& AError);

}  // namespace pdf_filters
