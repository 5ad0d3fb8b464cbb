/*
 * Decodes an in-memory JPEG 2000 image, either a JP2 file or a bare codestream, with OpenJPEG into
 * 8-bit interleaved colour samples and an optional alpha plane. It first reads the codestream's
 * SIZ tile and component counts itself, then feeds OpenJPEG through read, skip and seek callbacks
 * over one TMemSource cursor. It checks sizes and picks a resolution reduction that keeps the
 * output at least the requested size where possible and under the sample cap. It then maps every
 * component onto the grid of the largest one, deciding which are colour and which alpha. Any
 * failure returns false with a message that includes the first OpenJPEG error.
 */
#include "pdf/filters/jpx_image_decoder.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace pdf_filters {

namespace {

// Cursor over the caller's bytes, shared by the three stream callbacks; Pos stays within 0 to
// Size.
struct TMemSource {
  const uint8_t* Data;
  size_t Size;
  size_t Pos;
};

OPJ_SIZE_T ReadMem(void* ABuf, OPJ_SIZE_T ACount, void* AUser) {
  auto* s = static_cast<TMemSource*>(AUser);
  // At the end of the data it returns (OPJ_SIZE_T)-1, OpenJPEG's end-of-stream result; a short
  // read returns only the bytes left.
  if (s->Pos >= s->Size) return static_cast<OPJ_SIZE_T>(-1);
  size_t n = std::min<size_t>(ACount, s->Size - s->Pos);
  std::memcpy(ABuf, s->Data + s->Pos, n);
  s->Pos += n;
  return n;
}

OPJ_OFF_T SkipMem(OPJ_OFF_T ACount, void* AUser) {
  auto* s = static_cast<TMemSource*>(AUser);
  // A negative skip moves backwards and fails with -1 if it would go before the start. A forward
  // skip stops at the end and returns the distance moved: Size 100, Pos 90 and a skip of 20 give
  // 10.
  if (ACount < 0) {
    size_t back = static_cast<size_t>(-ACount);
    if (back > s->Pos) return -1;
    s->Pos -= back;
    return ACount;
  }
  size_t n = std::min<size_t>(static_cast<size_t>(ACount), s->Size - s->Pos);
  s->Pos += n;
  return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL SeekMem(OPJ_OFF_T AOffset, void* AUser) {
  auto* s = static_cast<TMemSource*>(AUser);
  // An offset equal to Size is allowed and means the end of the data.
  if (AOffset < 0 || static_cast<uint64_t>(AOffset) > s->Size) return OPJ_FALSE;
  s->Pos = static_cast<size_t>(AOffset);
  return OPJ_TRUE;
}

// Info and warning messages are dropped.
void Quiet(const char*, void*) {}

// Only the first error is kept, with trailing line breaks removed, so the message reports the
// earliest failure.
void KeepError(const char* AMsg, void* AUser) {
  auto* e = static_cast<std::string*>(AUser);
  if (e->empty() && AMsg) {
    *e = AMsg;
    while (!e->empty() && (e->back() == '\n' || e->back() == '\r')) e->pop_back();
  }
}

// Deleters for unique_ptr, so that every early return releases the OpenJPEG objects.
struct TCodecFree {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct TStreamFree {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct TImageFree {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

bool IsJP2(const uint8_t* AData, size_t ASize) {
  // The 12-byte JP2 signature box (length 12, type 'jP  ', fixed content); data without it is
  // treated as a bare codestream.
  static const uint8_t kSig[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  return ASize >= 12 && std::memcmp(AData, kSig, 12) == 0;
}

uint32_t BE32(const uint8_t* AData, size_t AAt) {
  return uint32_t(AData[AAt]) << 24 | uint32_t(AData[AAt + 1]) << 16 | uint32_t(AData[AAt + 2]) << 8 | AData[AAt + 3];
}

// Walks the JP2 boxes of [ABegin, AEnd) and calls AFound(type, body, end)
// until it answers true.
template <class Fn>
void WalkBoxes(const uint8_t* AData, size_t ABegin, size_t AEnd, Fn&& AFound) {
  auto be32 = [&](size_t AAt) { return BE32(AData, AAt); };
  // Each box header holds a 4-byte length and a 4-byte type. A length of 1 means a 64-bit length
  // follows and the header is 16 bytes; a length of 0 means the box runs to AEnd.
  for (size_t at = ABegin; at + 8 <= AEnd;) {
    uint64_t len = be32(at);
    size_t body = at + 8;
    if (len == 1) {
      if (at + 16 > AEnd) return;
      len = uint64_t(be32(at + 8)) << 32 | be32(at + 12);
      body = at + 16;
    } else if (len == 0) {
      len = AEnd - at;
    }
    // Stops at a length shorter than its own header or past the range, e.g. a length of 5.
    if (len < body - at || len > AEnd - at) return;
    if (AFound(be32(at + 4), body, at + size_t(len))) return;
    at += size_t(len);
  }
}

// The tile and component counts of the codestream's SIZ segment, read
// before OpenJPEG sets up anything per tile; false when there is no
// readable SIZ (OpenJPEG then refuses the data itself).
bool SizCounts(const uint8_t* AData, size_t ASize, bool AJP2, uint64_t& ATiles, uint32_t& AComps) {
  size_t at = 0, end = ASize;
  if (AJP2) {
    bool found = false;
    WalkBoxes(AData, 0, ASize, [&](uint32_t AType, size_t ABody, size_t AEnd) {
      if (AType != 0x6A703263) return false;  // 'jp2c'
      at = ABody;
      end = AEnd;
      found = true;
      return true;
    });
    if (!found) return false;
  }
  // SOC, then SIZ: Lsiz Rsiz Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz XTOsiz YTOsiz Csiz.
  if (end < at + 42 || AData[at] != 0xFF || AData[at + 1] != 0x4F || AData[at + 2] != 0xFF || AData[at + 3] != 0x51)
    return false;
  // siz points at Rsiz, the field after the 2-byte Lsiz.
  const size_t siz = at + 6;
  const uint64_t x = BE32(AData, siz + 2), y = BE32(AData, siz + 6), xo = BE32(AData, siz + 10),
                 yo = BE32(AData, siz + 14), xt = BE32(AData, siz + 18), yt = BE32(AData, siz + 22),
                 xto = BE32(AData, siz + 26), yto = BE32(AData, siz + 30);
  // Zero tile sizes, an empty image area or a tile origin past the image origin leave the counts
  // to OpenJPEG.
  if (xt == 0 || yt == 0 || x <= xo || y <= yo || xto > xo || yto > yo) return false;
  // Tiles across times tiles down: X 1000, XTO 0, XT 256 give 4 columns; Y 600, YT 256 give 3
  // rows; 12 tiles.
  ATiles = ((x - xto + xt - 1) / xt) * ((y - yto + yt - 1) / yt);
  AComps = uint32_t(AData[siz + 34]) << 8 | AData[siz + 35];
  return true;
}

// The number of columns of the JP2 palette (the components the decoder
// expands it to); 0 without a palette.
int PaletteColumns(const uint8_t* AData, size_t ASize) {
  // Used both for the top-level boxes and for the boxes nested in the header box.
  auto walk = [&](size_t ABegin, size_t AEnd, auto&& AFound) { WalkBoxes(AData, ABegin, AEnd, AFound); };
  int columns = 0;
  walk(0, ASize, [&](uint32_t AType, size_t ABody, size_t AEnd) {
    if (AType != 0x6A703268) return AType == 0x6A703263;  // 'jp2h'; stop at 'jp2c'
    walk(ABody, AEnd, [&](uint32_t ASub, size_t ASubBody, size_t ASubEnd) {
      // A pclr body starts with a 2-byte entry count, then a 1-byte column count.
      if (ASub == 0x70636C72 && ASubBody + 3 <= ASubEnd) columns = AData[ASubBody + 2];  // 'pclr'
      return false;
    });
    // Stops after the first header box, and (by the check above) at the codestream box.
    return true;
  });
  return columns;
}

uint8_t ClampByte(int AValue) { return static_cast<uint8_t>(std::clamp(AValue, 0, 255)); }

}  // namespace

bool DecodeJpx(const uint8_t* AData, size_t ASize, int AMaxW, int AMaxH, bool ASMaskInData, bool AIndexValues,
               TvnJpxImage& AImage, std::string& AError) {
  // Outputs are reset first so that a failure leaves an empty image.
  AImage = TvnJpxImage{};
  AError.clear();
  if (!AData || ASize < 12) {
    AError = "JPEG 2000 data is too short";
    return false;
  }
  const bool jp2 = IsJP2(AData, ASize);
  uint64_t sizTiles = 0;
  uint32_t sizComps = 0;
  // Rejects oversized tile or component counts before OpenJPEG builds per-tile or per-component
  // state.
  if (SizCounts(AData, ASize, jp2, sizTiles, sizComps) &&
      (sizTiles > kMaxJpxTiles || sizComps == 0 || sizComps > uint32_t(kMaxJpxComponents))) {
    AError = "JPEG 2000 image has " + std::to_string(sizTiles) + " tiles of " + std::to_string(sizComps) +
             " components";
    return false;
  }
  std::unique_ptr<opj_codec_t, TCodecFree> codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!codec) {
    AError = "JPEG 2000 decoder could not be made";
    return false;
  }
  std::string opjError;
  opj_set_info_handler(codec.get(), Quiet, nullptr);
  opj_set_warning_handler(codec.get(), Quiet, nullptr);
  opj_set_error_handler(codec.get(), KeepError, &opjError);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  if (!opj_setup_decoder(codec.get(), &params)) {
    AError = "JPEG 2000 decoder could not be set up";
    return false;
  }
  TMemSource src{AData, ASize, 0};
  // OpenJPEG reads through 64 KiB chunks; OPJ_TRUE makes it an input stream.
  std::unique_ptr<opj_stream_t, TStreamFree> stream(opj_stream_create(65536, OPJ_TRUE));
  if (!stream) {
    AError = "JPEG 2000 stream could not be made";
    return false;
  }
  // No free function: src is on this stack frame and outlives the stream. The length lets OpenJPEG
  // know where the data ends.
  opj_stream_set_user_data(stream.get(), &src, nullptr);
  opj_stream_set_user_data_length(stream.get(), ASize);
  opj_stream_set_read_function(stream.get(), ReadMem);
  opj_stream_set_skip_function(stream.get(), SkipMem);
  opj_stream_set_seek_function(stream.get(), SeekMem);

  opj_image_t* raw = nullptr;
  // OpenJPEG may hand back an image even when the header fails; it is freed here.
  if (!opj_read_header(stream.get(), codec.get(), &raw) || !raw) {
    if (raw) opj_image_destroy(raw);
    AError = "JPEG 2000 header not readable" + (opjError.empty() ? std::string() : ": " + opjError);
    return false;
  }
  std::unique_ptr<opj_image_t, TImageFree> image(raw);

  // Everything that decides the allocation is checked before decoding.
  // A palette becomes as many components as it has columns.
  const uint32_t nCoded = image->numcomps;
  // Counts the palette columns, which become components after decoding.
  const uint32_t nComps = std::max<uint32_t>(nCoded, uint32_t(PaletteColumns(AData, ASize)));
  if (nCoded == 0 || nComps > uint32_t(kMaxJpxComponents)) {
    AError = "JPEG 2000 image has " + std::to_string(nComps) + " components";
    return false;
  }
  if (image->x1 <= image->x0 || image->y1 <= image->y0) {
    AError = "JPEG 2000 image has no size";
    return false;
  }
  const uint64_t fullW = uint64_t(image->x1) - image->x0, fullH = uint64_t(image->y1) - image->y0;
  for (uint32_t c = 0; c < nCoded; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    // Zero subsampling or precision, or precision above 31, is refused, which keeps the shifts in
    // copy within int64.
    if (comp.dx == 0 || comp.dy == 0 || comp.prec == 0 || comp.prec > 31) {
      AError = "JPEG 2000 component is not usable";
      return false;
    }
  }
  // The reduction is capped at the fewest resolution levels minus one over the components. It
  // stays 32 when no tile coding info is available and is then clamped to 31.
  int maxReduce = 32;
  uint64_t tiles = 0;
  if (opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.get())) {
    // Without codestream info the tile count stays 0 and the image is refused.
    tiles = uint64_t(info->tw) * info->th;
    if (info->m_default_tile_info.tccp_info) {
      for (uint32_t c = 0; c < std::min(nCoded, info->nbcomps); ++c)
        maxReduce = std::min<int>(maxReduce, int(info->m_default_tile_info.tccp_info[c].numresolutions) - 1);
    }
    opj_destroy_cstr_info(&info);
  }
  if (tiles == 0 || tiles > kMaxJpxTiles) {
    AError = "JPEG 2000 image has " + std::to_string(tiles) + " tiles";
    return false;
  }
  maxReduce = std::max(0, std::min(maxReduce, 31));
  // The lowest resolution that still gives at least the size asked for,
  // then lower again while the samples are over the cap.
  const uint64_t wantW = uint64_t(std::max(AMaxW, 1)), wantH = uint64_t(std::max(AMaxH, 1));
  // Side length at a reduction, rounded up: 1001 at reduction 1 gives 501.
  auto sideAt = [](uint64_t ASide, int AReduce) { return (ASide + (uint64_t(1) << AReduce) - 1) >> AReduce; };
  // Palette indexes do not survive a lower resolution level (it averages
  // them): such images are decoded whole.
  if (AIndexValues || nComps > nCoded) maxReduce = 0;
  int reduce = 0;
  while (reduce < maxReduce && sideAt(fullW, reduce + 1) >= wantW && sideAt(fullH, reduce + 1) >= wantH) ++reduce;
  while (reduce < maxReduce && sideAt(fullW, reduce) * sideAt(fullH, reduce) * nComps > kMaxJpxSamples) ++reduce;
  // Even the coarsest allowed level is over the cap.
  if (sideAt(fullW, reduce) * sideAt(fullH, reduce) * nComps > kMaxJpxSamples) {
    AError = "JPEG 2000 image is too large";
    return false;
  }
  if (reduce > 0 && !opj_set_decoded_resolution_factor(codec.get(), OPJ_UINT32(reduce))) {
    AError = "JPEG 2000 resolution level could not be chosen";
    return false;
  }
  // opj_end_decompress finishes reading the codestream after the tiles.
  if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get())) {
    AError = "JPEG 2000 data not decodable" + (opjError.empty() ? std::string() : ": " + opjError);
    return false;
  }

  // A JP2 palette is applied by the decoder: the components are counted
  // again.
  const uint32_t nOut = image->numcomps;
  if (nOut == 0 || nOut > uint32_t(kMaxJpxComponents) || !image->comps) {
    AError = "JPEG 2000 image has " + std::to_string(nOut) + " components";
    return false;
  }
  // The output grid: that of the largest component.
  uint32_t outW = 0, outH = 0;
  // Components may be subsampled; the largest width and height set the output grid.
  for (uint32_t c = 0; c < nOut; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    if (!comp.data || comp.w == 0 || comp.h == 0) {
      AError = "JPEG 2000 component has no data";
      return false;
    }
    outW = std::max(outW, comp.w);
    outH = std::max(outH, comp.h);
  }
  // The cap is checked again against the sizes the decoder actually produced.
  if (uint64_t(outW) * outH * nOut > kMaxJpxSamples) {
    AError = "JPEG 2000 image is too large";
    return false;
  }

  // Which components carry colour and which opacity.
  TvnJpxSpace space = TvnJpxSpace::Unknown;
  bool ycc = false;
  // sYCC and eYCC are reported as RGB; the samples are converted after copying.
  switch (image->color_space) {
    case OPJ_CLRSPC_GRAY:
      space = TvnJpxSpace::Gray;
      break;
    case OPJ_CLRSPC_SRGB:
      space = TvnJpxSpace::RGB;
      break;
    case OPJ_CLRSPC_SYCC:
    case OPJ_CLRSPC_EYCC:
      space = TvnJpxSpace::RGB;
      ycc = true;
      break;
    case OPJ_CLRSPC_CMYK:
      space = TvnJpxSpace::CMYK;
      break;
    default:
      break;
  }
  // Only the first component flagged as alpha is used.
  int alpha = -1;
  for (uint32_t c = 0; c < nOut && alpha < 0; ++c)
    if (image->comps[c].alpha) alpha = int(c);
  std::vector<uint32_t> colour;
  for (uint32_t c = 0; c < nOut; ++c)
    if (int(c) != alpha) colour.push_back(c);
  const size_t spaceComps = space == TvnJpxSpace::Gray ? 1 : space == TvnJpxSpace::RGB ? 3 : space == TvnJpxSpace::CMYK ? 4 : 0;
  // With an SMask in the data and no alpha flag, one extra trailing component becomes alpha. For
  // example, sRGB with four colour components, or an unknown space with two or four components.
  if (alpha < 0 && ASMaskInData &&
      ((spaceComps && colour.size() == spaceComps + 1) || (!spaceComps && (colour.size() == 2 || colour.size() == 4)))) {
    alpha = int(colour.back());
    colour.pop_back();
  }
  // An unknown space is inferred from the colour count; two, or more than four, stays Unknown.
  if (space == TvnJpxSpace::Unknown)
    space = colour.size() == 1 ? TvnJpxSpace::Gray : colour.size() == 3 ? TvnJpxSpace::RGB
                                                   : colour.size() == 4 ? TvnJpxSpace::CMYK : TvnJpxSpace::Unknown;
  // Conversion needs three components, and is skipped for raw palette indexes.
  if ((ycc && colour.size() < 3) || (AIndexValues && nOut == nCoded)) ycc = false;

  AImage.Width = int(outW);
  AImage.Height = int(outH);
  AImage.Comps = int(colour.size());
  AImage.Space = space;
  // Samples are interleaved: component i of pixel p is at p * Comps + i.
  AImage.Samples.assign(size_t(outW) * outH * colour.size(), 0);
  // Alpha defaults to opaque.
  if (alpha >= 0) AImage.Alpha.assign(size_t(outW) * outH, 255);

  // Whether the decoder expanded a palette into these components.
  const bool expanded = nOut > nCoded;
  // One component into an 8-bit plane at the output grid (strided).
  auto copy = [&](uint32_t AComp, uint8_t* ADst, size_t AStride, bool AKeep) {
    const opj_image_comp_t& comp = image->comps[AComp];
    const int prec = int(comp.prec);
    // Signed samples are shifted to start at 0: signed 8-bit -128..127 becomes 0..255.
    const int64_t offset = comp.sgnd ? (int64_t(1) << (prec - 1)) : 0;
    int64_t maxv = (int64_t(1) << prec) - 1;
    // An expanded palette may hold values wider than the component precision declares; then values
    // run to 255 instead.
    if (expanded && !comp.sgnd && prec < 8) {
      // Palette entries wider than the depth the palette declares: read as
      // bytes.
      for (size_t i = 0, n = size_t(comp.w) * comp.h; i < n; ++i)
        if (comp.data[i] > maxv) {
          maxv = 255;
          break;
        }
    }
    for (uint32_t y = 0; y < outH; ++y) {
      // Nearest-neighbour mapping: comp.h 50 and outH 100 send rows 0 and 1 to source row 0, and
      // row 99 to 49.
      const uint32_t sy = uint32_t(uint64_t(y) * comp.h / outH);
      const OPJ_INT32* row = comp.data + size_t(sy) * comp.w;
      uint8_t* out = ADst + size_t(y) * outW * AStride;
      for (uint32_t x = 0; x < outW; ++x) {
        const uint32_t sx = uint32_t(uint64_t(x) * comp.w / outW);
        int64_t v = std::clamp<int64_t>(int64_t(row[sx]) + offset, 0, maxv);
        // Kept indexes are only clamped to 255; 8-bit values pass unchanged; other depths are
        // scaled with rounding, e.g. 4-bit 15 gives 255 and 7 gives 119.
        out[size_t(x) * AStride] = uint8_t(AKeep ? std::min<int64_t>(v, 255) : prec == 8 ? v : (v * 255 + maxv / 2) / maxv);
      }
    }
  };
  for (size_t i = 0; i < colour.size(); ++i)
    copy(colour[i], AImage.Samples.data() + i, colour.size(), AIndexValues && !expanded);
  // Alpha is always scaled to 0 to 255.
  if (alpha >= 0) copy(uint32_t(alpha), AImage.Alpha.data(), 1, false);

  if (ycc) {
    // sYCC (ITU-R BT.601 full range) to RGB.
    const size_t n = colour.size();
    // Only the first three components of each pixel are converted; a fourth is left as is.
    for (size_t p = 0; p < size_t(outW) * outH; ++p) {
      uint8_t* px = AImage.Samples.data() + p * n;
      const double y = px[0], cb = px[1] - 128.0, cr = px[2] - 128.0;
      px[0] = ClampByte(int(y + 1.402 * cr + 0.5));
      px[1] = ClampByte(int(y - 0.344136 * cb - 0.714136 * cr + 0.5));
      px[2] = ClampByte(int(y + 1.772 * cb + 0.5));
    }
  }
  return true;
}

}  // namespace pdf_filters
