#include "pdf/content/vn_pd_image.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <string>

#include <jpeglib.h>

#include "pdf/content/vn_bmp_writer.h"
#include "pdf/content/vn_canvas.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/filters/dct_decode.h"
#include "pdf/filters/dct_image_decoder.h"
#include "pdf/filters/dct_stream.h"
#include "pdf/filters/jpx_image_decoder.h"
#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_image_color_map.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/objects/stream_decoding.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

using vnGraphicsInternal::NumberOf;

namespace {

// The bytes an image's encoded data (JPEG, JPEG 2000) may take read whole:
// what its stream may hold decoded (TvnPDStream::DecodedSizeBound: beyond
// the bound of other streams, what the samples take), at most
// kMaxJpegBytes. Compressed data larger than its image is damage or a bomb.
int64_t EncodedDataCap(const TvnPDStream* AStream) {
  const uint64_t bound = AStream ? AStream->DecodedSizeBound() : kMaxDecodedStreamBytes;
  return static_cast<int64_t>(std::min<uint64_t>(bound, static_cast<uint64_t>(kMaxJpegBytes)));
}

// Runs AReading, which reads an image's decoded data: a decoder's error (a
// stream it refuses, a JBIG2 segment it cannot read) becomes the image's
// error with the decoder's reason, so that the callers that let one image
// fail alone (the page device, the element enumerator) catch one class.
template <typename F>
auto ReadingImageData(F&& AReading) -> decltype(AReading()) {
  try {
    return AReading();
  } catch (const ExImageError&) {
    throw;
  } catch (const EQuillwork& e) {
    throw ExImageError(e.what());
  }
}

uint8_t ComponentToByte(int64_t AValue) {
  int64_t v = (AValue * 255 + 32768) >> 16;
  return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

uint8_t ClampToByte(double AValue) {
  if (std::isnan(AValue)) return 0;
  return uint8_t(std::clamp(std::lround(AValue), 0L, 255L));
}

// Premultiplied ARGB32 as cairo stores it.
uint32_t Pack(uint8_t AR, uint8_t AG, uint8_t AB, uint8_t AA) {
  if (AA == 0) return 0;
  if (AA != 255) {
    AR = uint8_t((AR * AA + 127) / 255);
    AG = uint8_t((AG * AA + 127) / 255);
    AB = uint8_t((AB * AA + 127) / 255);
  }
  return (uint32_t(AA) << 24) | (uint32_t(AR) << 16) | (uint32_t(AG) << 8) | AB;
}

cairo_surface_t* NewSurface(int AW, int AH) {
  cairo_surface_t* s = CreatePixelSurface(AW, AH);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw ExImageError("Image surface could not be made");
  }
  return s;
}

// Walks the source rows of an AH-row image, calling ARow(sourceRow,
// outputRow) once for every output row of AOutH; the rows between are
// skipped through ASkip.
template <class RowFn, class SkipFn>
void WalkRows(int AH, int AOutH, RowFn ARow, SkipFn ASkip) {
  int out = 0;
  for (int y = 0; y < AH && out < AOutH; ++y) {
    int64_t want = int64_t(out) * AH / AOutH;
    if (want != y) {
      ASkip();
      continue;
    }
    ARow(y, out);
    ++out;
    while (out < AOutH && int64_t(out) * AH / AOutH == y) {
      ARow(y, out);
      ++out;
    }
  }
}

struct JpegError {
  jpeg_error_mgr Mgr;
  jmp_buf Jump;
};

void JpegErrorExit(j_common_ptr ACinfo) {
  JpegError* e = reinterpret_cast<JpegError*>(ACinfo->err);
  std::longjmp(e->Jump, 1);
}

void JpegSilence(j_common_ptr, int) {}

// Decodes AData into ASurface (AOutW x AOutH), sampling rows and columns;
// false when libjpeg refuses the data, or when the frame is one the DCT
// decoder refuses for its size (ARefusal then tells why, and nothing is
// decoded). Only plain locals here: libjpeg leaves through longjmp.
bool RunJpeg(const std::vector<uint8_t>& AData, cairo_surface_t* ASurface, int AOutW, int AOutH,
             std::string& ARefusal) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JpegErrorExit;
  err.Mgr.emit_message = JpegSilence;
  uint8_t* row = nullptr;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(row);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, AData.data(), static_cast<unsigned long>(AData.size()));
  jpeg_read_header(&cinfo, TRUE);
  {
    // The frame takes the size budget of the toolkit's own decoder, which
    // decodes the same data where this road does not: a scaled decode
    // needs only the place on the page, but libjpeg keeps every
    // coefficient of a progressive or multi-scan frame at any scale, and a
    // frame header of a few bytes may ask for gigabytes.
    pdf_filters::DctSampling sampling[MAX_COMPONENTS];
    const int comps = std::clamp(cinfo.num_components, 0, MAX_COMPONENTS);
    for (int i = 0; i < comps; ++i) sampling[i] = {cinfo.comp_info[i].h_samp_factor, cinfo.comp_info[i].v_samp_factor};
    const bool whole = jpeg_has_multiple_scans(&cinfo);
    ARefusal = pdf_filters::DctFrameRefusal(int(cinfo.image_width), int(cinfo.image_height),
                                            std::span(sampling, size_t(comps)), whole);
  }
  if (!ARefusal.empty()) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : (cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB);
  // The largest libjpeg reduction that still gives at least the output size.
  unsigned denom = 1;
  while (denom < 8 && (cinfo.image_width + denom * 2 - 1) / (denom * 2) >= unsigned(AOutW) &&
         (cinfo.image_height + denom * 2 - 1) / (denom * 2) >= unsigned(AOutH))
    denom *= 2;
  cinfo.scale_num = 1;
  cinfo.scale_denom = denom;
#if defined(JCS_EXTENSIONS) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Colour data at the output size: libjpeg-turbo writes the rows straight
  // into the surface in its own byte order (blue, green, red, opaque).
  if (!cmyk && cinfo.num_components == 3 && denom == 1 && int(cinfo.image_width) == AOutW &&
      int(cinfo.image_height) == AOutH) {
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    cairo_surface_flush(ASurface);
    uint8_t* base = cairo_image_surface_get_data(ASurface);
    const int rowStride = cairo_image_surface_get_stride(ASurface);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW rp = base + size_t(cinfo.output_scanline) * size_t(rowStride);
      if (jpeg_read_scanlines(&cinfo, &rp, 1) != 1) break;
    }
    const bool whole = cinfo.output_scanline == cinfo.output_height;
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    cairo_surface_mark_dirty(ASurface);
    return whole;
  }
#endif
  jpeg_start_decompress(&cinfo);
  int w = int(cinfo.output_width), h = int(cinfo.output_height), nc = cinfo.output_components;
  row = static_cast<uint8_t*>(std::malloc(size_t(w) * nc));
  if (!row) std::longjmp(err.Jump, 1);
  cairo_surface_flush(ASurface);
  uint8_t* dst = cairo_image_surface_get_data(ASurface);
  int stride = cairo_image_surface_get_stride(ASurface);
  int out = 0;
  for (int y = 0; y < h && out < AOutH; ++y) {
    JSAMPROW rp = row;
    jpeg_read_scanlines(&cinfo, &rp, 1);
    while (out < AOutH && int64_t(out) * h / AOutH == y) {
      uint32_t* line = reinterpret_cast<uint32_t*>(dst + size_t(out) * stride);
      for (int x = 0; x < AOutW; ++x) {
        const uint8_t* p = row + size_t(int64_t(x) * w / AOutW) * nc;
        uint8_t r, g, b;
        if (nc == 1) {
          r = g = b = p[0];
        } else if (nc == 3) {
          r = p[0], g = p[1], b = p[2];
        } else {
          // The samples are the inks as they stand, Adobe marker or not (a
          // file whose JPEG holds inverted inks says so with /Decode, and
          // does not come here); converted as every other DeviceCMYK colour
          // of the page.
          const int c = p[0], m = p[1], yy = p[2], k = p[3];
          TvnRGB rgb;
          auto fixed = [](int AByte) { return int64_t(AByte) * 65536 / 255; };
          vnColorConvert::CMYKToRGB(fixed(c), fixed(m), fixed(yy), fixed(k), rgb);
          r = uint8_t(std::clamp<int64_t>((rgb.R * 255 + 32768) / 65536, 0, 255));
          g = uint8_t(std::clamp<int64_t>((rgb.G * 255 + 32768) / 65536, 0, 255));
          b = uint8_t(std::clamp<int64_t>((rgb.B * 255 + 32768) / 65536, 0, 255));
        }
        line[x] = Pack(r, g, b, 255);
      }
      ++out;
    }
  }
  std::free(row);
  row = nullptr;
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  cairo_surface_mark_dirty(ASurface);
  return out == AOutH;
}

}  // namespace

// ---------------------------------------------------------------------------
// TvnPDImageStream

TvnPDImageStream::TvnPDImageStream(TvnStream* AStream, int AWidth, int ANoComps, int ANoBits)
    : FStream(AStream),
      FWidth(std::max(AWidth, 0)),
      FNoComps(std::clamp(ANoComps, 1, 32)),
      FNoBits(ANoBits == -1 ? 1 : ANoBits) {
  if (FNoBits != 1 && FNoBits != 2 && FNoBits != 4 && FNoBits != 8 && FNoBits != 16)
    throw ExImageError("Unsupported bits per component: " + std::to_string(ANoBits));
  FNoVals = size_t(FWidth) * FNoComps;
  size_t len = FNoVals;
  if (FNoBits == 1) len = (len + 7) / 8 * 8;
  FImageLine.assign(len, 0);
  FImgIdx = FNoVals;
}

void TvnPDImageStream::Reset() {
  if (FStream) ReadingImageData([&] { FStream->Reset(); });
  FAtEnd = false;
  FImgIdx = FNoVals;
}

void TvnPDImageStream::ReadRaw(size_t ACount) {
  FRaw.resize(ACount);
  size_t got = 0;
  if (!FAtEnd && FStream) got = ReadingImageData([&] { return FStream->Read(FRaw.data(), ACount); });
  if (got < ACount) {
    FAtEnd = true;
    std::memset(FRaw.data() + got, 0xFF, ACount - got);
  }
}

const std::vector<uint8_t>& TvnPDImageStream::GetLine() {
  size_t bytes = (FNoVals * size_t(FNoBits) + 7) / 8;
  ReadRaw(bytes);
  const uint8_t* r = FRaw.data();
  switch (FNoBits) {
    case 1:
      for (size_t i = 0; i < bytes; ++i)
        for (int b = 0; b < 8; ++b) FImageLine[i * 8 + b] = (r[i] >> (7 - b)) & 1;
      break;
    case 8:
      std::memcpy(FImageLine.data(), r, FNoVals);
      break;
    case 16:
      for (size_t i = 0; i < FNoVals; ++i) FImageLine[i] = r[i * 2];
      break;
    default: {
      uint32_t acc = 0;
      int count = 0;
      size_t pos = 0;
      uint32_t mask = (1u << FNoBits) - 1;
      for (size_t i = 0; i < FNoVals; ++i) {
        if (count < FNoBits) {
          acc = (acc << 8) | r[pos++];
          count += 8;
        }
        FImageLine[i] = uint8_t((acc >> (count - FNoBits)) & mask);
        count -= FNoBits;
      }
    }
  }
  FImgIdx = 0;
  return FImageLine;
}

bool TvnPDImageStream::GetPixel(uint8_t* APix) {
  if (FImgIdx >= FNoVals) GetLine();
  std::memcpy(APix, FImageLine.data() + FImgIdx, size_t(FNoComps));
  FImgIdx += size_t(FNoComps);
  return true;
}

void TvnPDImageStream::SkipLine() {
  if (FAtEnd) return;
  ReadRaw((FNoVals * size_t(FNoBits) + 7) / 8);
}

// ---------------------------------------------------------------------------
// TvnPDImage

TvnStream* TvnPDImage::DataStream() {
  if (TvnPDStream* s = GetImageStream()) return s->GetStream();
  if (!FInlineDict) return nullptr;
  if (!FInlineStreamMade) {
    FInlineStreamMade = true;
    auto dict = std::unique_ptr<TvnPDDictionary>(static_cast<TvnPDDictionary*>(FInlineDict->Clone().release()));
    try {
      FInlineStream = MakeDecodedStream(std::move(dict), TvnMemoryStream::Create(FInlineData));
    } catch (const EQuillwork&) {
      FInlineStream.reset();
    }
  }
  return FInlineStream ? FInlineStream->GetStream() : nullptr;
}

TvnPDBaseObject* TvnPDImage::LookUp2(const char* ALong, const char* AShort) const {
  TvnPDDictionary* d = Dict();
  if (!d) return nullptr;
  TvnPDBaseObject* v = d->LookUp(ALong);
  if (!v || v->IsNull()) v = d->LookUp(AShort);
  if (v && v->IsNull()) v = nullptr;
  return v;
}

int TvnPDImage::GetWidth() {
  if (FWidth != -1) return FWidth;
  TvnPDBaseObject* v = LookUp2("Width", "W");
  if (!v) return -1;
  if (!v->IsInteger()) return 0;
  int64_t n = static_cast<TvnPDInteger*>(v)->GetValue();
  FWidth = n == -1 ? 0 : int(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
  return FWidth;
}

int TvnPDImage::GetHeight() {
  if (FHeight != -1) return FHeight;
  TvnPDBaseObject* v = LookUp2("Height", "H");
  if (!v || !v->IsInteger()) return -1;
  int64_t n = static_cast<TvnPDInteger*>(v)->GetValue();
  FHeight = n == -1 ? 0 : int(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
  return FHeight;
}

int TvnPDImage::GetBitsPerComponent() {
  if (FBitsPerComponent != -1) return FBitsPerComponent;
  if (!Dict()) return -1;
  TvnPDBaseObject* v = LookUp2("BitsPerComponent", "BPC");
  if (v && v->IsInteger()) {
    FBitsPerComponent = int(std::clamp<int64_t>(static_cast<TvnPDInteger*>(v)->GetValue(), -1, 64));
    return FBitsPerComponent;
  }
  return GetImageMask() ? 1 : -1;
}

bool TvnPDImage::GetImageMask() {
  if (FImageMask == -1) {
    FImageMask = 0;
    TvnPDBaseObject* v = LookUp2("ImageMask", "IM");
    if (v && v->IsBoolean() && static_cast<TvnPDBoolean*>(v)->GetValue()) {
      FImageMask = 1;
      FHasImageMask = true;
    }
  }
  return FHasImageMask;
}

TvnPDColorSpace* TvnPDImage::GetColorSpace() {
  if (FColorSpace) return FColorSpace.get();
  if (FColorSpaceRead) return FLookedUpSpace;
  FColorSpaceRead = true;
  TvnPDBaseObject* v = LookUp2("ColorSpace", "CS");
  if (!v) return nullptr;
  FColorSpace = TvnPDColorSpace::MakeColorSpace(v, "");
  if (FColorSpace) return FColorSpace.get();
  if (v->IsName()) {
    // A name of the resources: through the lookup the caller set, else the
    // resources the image was found in.
    std::string name = static_cast<TvnPDName*>(v)->GetValue();
    if (FLookup)
      FLookedUpSpace = FLookup(name);
    else if (auto* res = dynamic_cast<TvnPDResource*>(FParentElement))
      FLookedUpSpace = res->LookUpColorSpace(name);
  }
  return FLookedUpSpace;
}

TvnPDImageColorMap* TvnPDImage::GetColorMap() {
  if (!FColorMap) FColorMap = std::make_unique<TvnPDImageColorMap>(GetBitsPerComponent(), LookUp2("Decode", "D"), GetColorSpace());
  return FColorMap.get();
}

TvnStreamType TvnPDImage::GetImageType() {
  TvnStream* s = DataStream();
  return s ? s->GetType() : stWeird;
}

TvnPDImage* TvnPDImage::GetMask() {
  if (FMaskRead) return FMask.get();
  FMaskRead = true;
  TvnPDDictionary* d = Dict();
  if (!d) return nullptr;
  TvnPDBaseObject* v = d->LookUp("Mask");
  if (!v) return nullptr;
  if (v->IsStream() && v != FBaseObject) {
    FMask = std::make_unique<TvnPDImage>(FParentDoc, FParentElement, v);
    FMask->FState = FState;
    FMask->SetFillColor(FFillR, FFillG, FFillB);
  } else if (v->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(v);
    FHasColorKeyMask = true;
    FColorKeyPairs = int(std::min<size_t>(a->GetLength() / 2, FColorKeyMin.size()));
    for (int i = 0; i < FColorKeyPairs; ++i) {
      NumberOf(a->Get(size_t(2 * i)), FColorKeyMin[size_t(i)]);
      NumberOf(a->Get(size_t(2 * i + 1)), FColorKeyMax[size_t(i)]);
    }
  }
  return FMask.get();
}

bool TvnPDImage::HasColorKeyMask() {
  GetMask();
  return FHasColorKeyMask;
}

TvnPDImage* TvnPDImage::GetSoftMask() {
  if (FSoftMaskRead) return FSoftMask.get();
  FSoftMaskRead = true;
  TvnPDDictionary* d = Dict();
  if (!d) return nullptr;
  TvnPDBaseObject* v = d->LookUp("SMask");
  if (!v || !v->IsStream() || v == FBaseObject) return nullptr;
  FSoftMask = std::make_unique<TvnPDImage>(FParentDoc, FParentElement, v);
  // The soft mask reads its own data as alpha (AlphaComp).
  FSoftMask->FSoftMaskStream = FSoftMask->DataStream();
  if (FSoftMask->FSoftMaskStream) FSoftMask->FSoftMaskStream->Reset();
  TvnPDDictionary* md = static_cast<TvnPDStream*>(v)->GetDict();
  TvnPDBaseObject* matte = md ? md->LookUp("Matte") : nullptr;
  if (matte && matte->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(matte);
    FIsSMaskMatteColor = true;
    for (size_t i = 0; i < std::min<size_t>(a->GetLength(), 4); ++i) NumberOf(a->Get(i), FSoftMask->FSMaskMatteColour[i]);
    FSMaskMatteColour = FSoftMask->FSMaskMatteColour;
  }
  return FSoftMask.get();
}

void TvnPDImage::SetState(TvnPDState* Value) {
  FState = Value;
  if (FMask) FMask->FState = Value;
  if (!Value) return;
  TvnRGB rgb;
  Value->GetFillRGB(rgb);
  SetFillColor(rgb.R / 65536.0, rgb.G / 65536.0, rgb.B / 65536.0);
}

int TvnPDImage::AlphaComp() { return FSoftMaskStream ? FSoftMaskStream->GetChar() : -1; }

TvnMemoryStream* TvnPDImage::MaskImage() {
  if (!FMaskStream) return nullptr;
  FMaskStream->SetPosition(0, soBeginning);
  return FMaskStream.get();
}

void TvnPDImage::SetFillColor(double AR, double AG, double AB) {
  auto c = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
  FFillR = c(AR);
  FFillG = c(AG);
  FFillB = c(AB);
  if (FMask) FMask->SetFillColor(AR, AG, AB);
}

void TvnPDImage::OutputSize(int64_t AW, int64_t AH, int AMaxWidth, int AMaxHeight, int& AOutW, int& AOutH) {
  int64_t w = std::max<int64_t>(1, std::min<int64_t>(AW, std::max(AMaxWidth, 1)));
  int64_t h = std::max<int64_t>(1, std::min<int64_t>(AH, std::max(AMaxHeight, 1)));
  if (w * h > kMaxImageSurfacePixels) {
    double f = std::sqrt(double(kMaxImageSurfacePixels) / double(w * h));
    w = std::max<int64_t>(1, int64_t(double(w) * f));
    h = std::max<int64_t>(1, int64_t(double(h) * f));
  }
  AOutW = int(w);
  AOutH = int(h);
}

std::vector<uint8_t> TvnPDImage::DecodeAlphaPlane(int AW, int AH, bool AStencil) {
  int w = GetWidth(), h = GetHeight();
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) throw ExImageError("Mask image has no usable size");
  TJpxSamples* jpx = GetImageType() == stJPX ? &DecodeJpxSamples(AW, AH) : nullptr;
  int bpc = jpx ? 8 : GetBitsPerComponent();
  TvnPDImageColorMap* map = jpx ? jpx->Map.get() : GetColorMap();
  if (bpc == 16) {
    if (!FColorMap8) FColorMap8 = std::make_unique<TvnPDImageColorMap>(8, LookUp2("Decode", "D"), GetColorSpace());
    map = FColorMap8.get();
  }
  if (!map->IsOk()) throw ExImageError("Mask image has an unusable colour map");
  int comps = map->GetNumberOfPixelComps();
  if (jpx) {
    w = jpx->Image.Width;
    h = jpx->Image.Height;
  }
  TvnPDImageStream rows(jpx ? static_cast<TvnStream*>(jpx->Stream.get()) : DataStream(), w, comps, bpc);
  rows.Reset();
  std::vector<uint8_t> plane(size_t(AW) * AH, 0);
  const std::vector<uint8_t>* line = nullptr;
  int lastY = -1;
  WalkRows(
      h, AH,
      [&](int y, int oy) {
        if (y != lastY) {
          line = &rows.GetLine();
          lastY = y;
        }
        std::span<const uint8_t> sp(line->data(), line->size());
        for (int x = 0; x < AW; ++x) {
          size_t sx = size_t(int64_t(x) * w / AW);
          int64_t gray = 0;
          map->GetGray(sp, sx * size_t(comps), gray);
          uint8_t g = ComponentToByte(gray);
          plane[size_t(oy) * AW + x] = AStencil ? (g == 0 ? 255 : 0) : g;
        }
      },
      [&] { rows.SkipLine(); });
  return plane;
}

std::string TvnPDImage::JpegData() {
  auto* dct = dynamic_cast<TvnDCTStream*>(DataStream());
  if (!dct || !dct->Stream()) return {};
  TvnStream* src = dct->Stream();
  ReadingImageData([&] { src->Reset(); });
  const int64_t cap = EncodedDataCap(GetImageStream() ? GetImageStream() : FInlineStream.get());
  std::string data;
  uint8_t buf[65536];
  size_t got;
  while ((got = ReadingImageData([&] { return src->Read(buf, sizeof buf); })) > 0) {
    if (int64_t(data.size() + got) > cap) return {};
    data.append(reinterpret_cast<const char*>(buf), got);
  }
  // Line ends before the JPEG marker are dropped.
  size_t start = 0;
  while (start < data.size() && (data[start] == '\r' || data[start] == '\n')) ++start;
  data.erase(0, start);
  return data;
}

cairo_surface_t* TvnPDImage::DecodeJpeg(int AOutW, int AOutH) {
  const std::string jpeg = JpegData();
  if (jpeg.size() < 4) return nullptr;
  const std::vector<uint8_t> data(jpeg.begin(), jpeg.end());
  cairo_surface_t* s = NewSurface(AOutW, AOutH);
  std::string refusal;
  if (!RunJpeg(data, s, AOutW, AOutH, refusal)) {
    cairo_surface_destroy(s);
    // A refused frame is the image's error, as its decoded data would
    // raise it; data libjpeg cannot read goes to the DCT decoder instead.
    if (!refusal.empty()) throw ExImageError(DctRefusalReason(refusal));
    return nullptr;
  }
  return s;
}

TvnPDImage::TJpxSamples& TvnPDImage::DecodeJpxSamples(int AOutW, int AOutH) {
  if (FJpx) return *FJpx;
  TvnStream* src = DataStream();
  if (!src) throw ExImageError("Image has no data");
  ReadingImageData([&] { src->Reset(); });
  const int64_t cap = EncodedDataCap(GetImageStream() ? GetImageStream() : FInlineStream.get());
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t got;
  while ((got = ReadingImageData([&] { return src->Read(buf, sizeof buf); })) > 0) {
    if (int64_t(data.size() + got) > cap) throw ExImageError("JPEG 2000 data is too large");
    data.insert(data.end(), buf, buf + got);
  }
  TvnPDBaseObject* inData = Dict() ? Dict()->LookUp("SMaskInData") : nullptr;
  double smaskInData = 0;
  if (inData) NumberOf(inData, smaskInData);
  auto jpx = std::make_unique<TJpxSamples>();
  std::string error;
  // An Indexed space reads the samples as palette indexes, unscaled.
  TvnPDColorSpace* cs = GetColorSpace();
  const bool indexed = cs && cs->GetMode() == csIndexed;
  if (!pdf_filters::DecodeJpx(data.data(), data.size(), AOutW, AOutH, smaskInData != 0, indexed, jpx->Image, error))
    throw ExImageError(error);
  if (jpx->Image.Comps < 1) throw ExImageError("JPEG 2000 image has no colour components");
  // The dictionary's colour space when its component count fits the data
  // (a palette the decoder has already expanded does not), else the
  // codestream's.
  if (cs && cs->GetNoOfComps() == jpx->Image.Comps) {
    jpx->Space = cs;
  } else {
    switch (jpx->Image.Comps) {
      case 1:
        jpx->OwnSpace = std::make_unique<TvnPDDeviceGrayColorSpace>();
        break;
      case 3:
        jpx->OwnSpace = std::make_unique<TvnPDDeviceRGBColorSpace>();
        break;
      case 4:
        jpx->OwnSpace = std::make_unique<TvnPDDeviceCMYKColorSpace>();
        break;
      default:
        throw ExImageError("JPEG 2000 image has " + std::to_string(jpx->Image.Comps) + " colour components");
    }
    jpx->Space = jpx->OwnSpace.get();
  }
  jpx->Map = std::make_unique<TvnPDImageColorMap>(8, nullptr, jpx->Space);
  const std::vector<uint8_t>& samples = jpx->Image.Samples;
  jpx->Stream = TvnMemoryStream::Create(std::string(samples.begin(), samples.end()));
  jpx->Image.Samples.clear();
  jpx->Image.Samples.shrink_to_fit();
  FJpx = std::move(jpx);
  return *FJpx;
}

cairo_surface_t* TvnPDImage::DecodeToSurface(int AMaxWidth, int AMaxHeight, bool AWithMasks) {
  int w = GetWidth(), h = GetHeight();
  if (w <= 0 || h <= 0) throw ExImageError("Image has no size");
  if (w > kMaxImageSide || h > kMaxImageSide) throw ExImageError("Image is too large");
  if (!DataStream()) throw ExImageError("Image has no data");
  bool stencil = GetImageMask();
  TvnPDImage* mask = stencil || !AWithMasks ? nullptr : GetMask();
  TvnPDImage* smask = stencil || !AWithMasks ? nullptr : GetSoftMask();
  bool colorKey = !stencil && AWithMasks && HasColorKeyMask();

  // A mask finer than its image keeps its own resolution (within the cap
  // of the place on the page): the image's pixels are repeated under it
  // rather than the mask coarsened to the image's grid.
  int64_t sw = w, sh = h;
  if (TvnPDImage* m = mask ? mask : smask) {
    const int mw = m->GetWidth(), mh = m->GetHeight();
    if (mw > 0 && mh > 0 && mw <= kMaxImageSide && mh <= kMaxImageSide) {
      sw = std::max<int64_t>(sw, mw);
      sh = std::max<int64_t>(sh, mh);
    }
  }
  int ow, oh;
  OutputSize(sw, sh, AMaxWidth, AMaxHeight, ow, oh);

  // JPEG data with nothing to apply over it goes straight to libjpeg.
  if (GetImageType() == stDCT && !mask && !smask && !colorKey && !LookUp2("Decode", "D")) {
    TvnPDColorSpace* cs = GetColorSpace();
    TvnColorSpaceMode mode = cs ? cs->GetMode() : csDeviceRGB;
    // An ICC-based space is drawn as the device space of its component
    // count, so its JPEG data takes the same road.
    const bool icc = mode == csICCBased && cs && (cs->GetNoOfComps() == 1 || cs->GetNoOfComps() == 3 ||
                                                  cs->GetNoOfComps() == 4);
    if (mode == csDeviceGray || mode == csDeviceRGB || mode == csDeviceCMYK || mode == csCalGray ||
        mode == csCalRGB || icc) {
      if (cairo_surface_t* s = DecodeJpeg(ow, oh)) return s;
    }
  }

  // JPEG 2000 samples are read at 8 bits through their own map, at the
  // size the decoder delivered.
  TJpxSamples* jpx = GetImageType() == stJPX ? &DecodeJpxSamples(ow, oh) : nullptr;
  if (jpx) {
    w = jpx->Image.Width;
    h = jpx->Image.Height;
    stencil = false;
  }
  int bpc = jpx ? 8 : GetBitsPerComponent();
  if (stencil) bpc = 1;
  TvnPDImageColorMap* map = jpx ? jpx->Map.get() : GetColorMap();
  if (bpc == 16) {
    if (!FColorMap8) FColorMap8 = std::make_unique<TvnPDImageColorMap>(8, LookUp2("Decode", "D"), GetColorSpace());
    map = FColorMap8.get();
  }
  if (!map->IsOk()) throw ExImageError("Image colour map is not usable");
  int comps = map->GetNumberOfPixelComps();
  TvnPDColorSpace* cs = jpx ? jpx->Space : GetColorSpace();

  std::vector<uint8_t> alpha;
  if (mask) alpha = mask->DecodeAlphaPlane(ow, oh, true);
  else if (smask) alpha = smask->DecodeAlphaPlane(ow, oh, false);
  else if (jpx && AWithMasks && !jpx->Image.Alpha.empty()) {
    // The soft mask inside the data: sampled to the output grid.
    const int jw = jpx->Image.Width, jh = jpx->Image.Height;
    alpha.resize(size_t(ow) * oh);
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x)
        alpha[size_t(y) * ow + x] =
            jpx->Image.Alpha[size_t(int64_t(y) * jh / oh) * jw + size_t(int64_t(x) * jw / ow)];
  }

  TvnPDImageStream rows(jpx ? static_cast<TvnStream*>(jpx->Stream.get()) : DataStream(), w, comps, bpc);
  rows.Reset();
  cairo_surface_t* surface = NewSurface(ow, oh);
  cairo_surface_flush(surface);
  uint8_t* dst = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const uint8_t fill[3] = {ClampToByte(FFillR * 255), ClampToByte(FFillG * 255), ClampToByte(FFillB * 255)};
  const double maxSample = bpc == 16 ? 255.0 : double((1 << std::clamp(bpc, 1, 8)) - 1);
  const std::vector<uint8_t>* line = nullptr;
  int lastY = -1;
  bool keyed = false;
  try {
    WalkRows(
        h, oh,
        [&](int y, int oy) {
          if (y != lastY) {
            line = &rows.GetLine();
            lastY = y;
          }
          std::span<const uint8_t> sp(line->data(), line->size());
          uint32_t* out = reinterpret_cast<uint32_t*>(dst + size_t(oy) * stride);
          for (int x = 0; x < ow; ++x) {
            size_t sx = size_t(int64_t(x) * w / ow);
            size_t idx = sx * size_t(comps);
            if (stencil) {
              int64_t gray = 0;
              map->GetGray(sp, idx, gray);
              out[x] = ComponentToByte(gray) == 0 ? Pack(fill[0], fill[1], fill[2], 255) : 0;
              continue;
            }
            uint8_t r, g, b;
            if (cs) {
              TvnRGB rgb;
              map->GetRGB(sp, idx, rgb);
              r = ComponentToByte(rgb.R), g = ComponentToByte(rgb.G), b = ComponentToByte(rgb.B);
            } else {
              int64_t gray = 0;
              map->GetGray(sp, idx, gray);
              r = g = b = ComponentToByte(gray);
            }
            uint8_t a = 255;
            if (colorKey) {
              // Colour-key ranges compare the raw sample values, every
              // component inside its range.
              bool inside = FColorKeyPairs >= std::min(comps, 32);
              for (int c = 0; inside && c < comps && c < FColorKeyPairs; ++c) {
                double v = (*line)[idx + size_t(c)];
                if (bpc == 16) v = v * 65535.0 / maxSample;
                inside = v >= FColorKeyMin[size_t(c)] && v <= FColorKeyMax[size_t(c)];
              }
              if (inside) a = 0;
              keyed = true;
            } else if (!alpha.empty()) {
              a = alpha[size_t(oy) * ow + x];
              if (FIsSMaskMatteColor && a != 0) {
                // Un-premultiply the colours that were blended with Matte.
                const double m[3] = {FSMaskMatteColour[0], FSMaskMatteColour[1], FSMaskMatteColour[2]};
                r = ClampToByte(m[0] * 255 + (r - m[0] * 255) * 255 / a);
                g = ClampToByte(m[1] * 255 + (g - m[1] * 255) * 255 / a);
                b = ClampToByte(m[2] * 255 + (b - m[2] * 255) * 255 / a);
              }
            }
            out[x] = Pack(r, g, b, a);
          }
        },
        [&] { rows.SkipLine(); });
  } catch (...) {
    cairo_surface_destroy(surface);
    throw;
  }
  if (keyed) FHasImageMask = true;
  cairo_surface_mark_dirty(surface);
  return surface;
}

// ---------------------------------------------------------------------------
// Export

namespace {

// The surface's pixels over white as 8-bit RGB rows (premultiplied colour
// plus the white that shows through).
TvnRgbImage OverWhite(cairo_surface_t* ASurface) {
  TvnRgbImage image;
  cairo_surface_flush(ASurface);
  image.Width = cairo_image_surface_get_width(ASurface);
  image.Height = cairo_image_surface_get_height(ASurface);
  const int stride = cairo_image_surface_get_stride(ASurface);
  const uint8_t* data = cairo_image_surface_get_data(ASurface);
  image.Pixels.resize(size_t(image.Width) * size_t(image.Height) * 3);
  for (int y = 0; y < image.Height && data; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    uint8_t* o = image.Pixels.data() + size_t(y) * size_t(image.Width) * 3;
    for (int x = 0; x < image.Width; ++x) {
      const uint32_t p = row[x];
      const int white = 255 - int(p >> 24);
      o[3 * x] = uint8_t(std::min(255, int((p >> 16) & 0xFF) + white));
      o[3 * x + 1] = uint8_t(std::min(255, int((p >> 8) & 0xFF) + white));
      o[3 * x + 2] = uint8_t(std::min(255, int(p & 0xFF) + white));
    }
  }
  return image;
}

}  // namespace

void TvnPDImage::WriteBmp(TvnStream* AStream, bool AWithMasks) {
  // A mask finer than the image gives the picture its size (within the
  // surface cap), as drawing does.
  constexpr int kAnySize = std::numeric_limits<int>::max();
  TvnCairoSurface surface(DecodeToSurface(kAnySize, kAnySize, AWithMasks));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw ExImageError("Image surface could not be made");
  EncodeBmp(OverWhite(surface.get()), pf24bit, false, [&](const char* AData, size_t ASize) {
    AStream->Write(reinterpret_cast<const uint8_t*>(AData), uint32_t(ASize));
  });
}

void TvnPDImage::WritePbm(TvnStream* AStream) {
  const int64_t w = GetWidth(), h = GetHeight();
  if (w <= 0 || h <= 0 || w * h > kMaxPbmPixels) throw ExImageError("Image has no size a PBM file can hold");
  TvnStream* data = DataStream();
  if (!data) throw ExImageError("Image has no data");
  // The raw PBM form (netpbm): 1 is black. A sample 0 is black (or, in an
  // image mask, paints) unless /Decode turns the range round ([1 0]).
  bool inverted = false;
  if (TvnPDBaseObject* decode = LookUp2("Decode", "D"); decode && decode->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(decode);
    double d0 = 0, d1 = 1;
    if (a->GetLength() >= 2 && NumberOf(a->Get(0), d0) && NumberOf(a->Get(1), d1)) inverted = d0 > d1;
  }
  const uint8_t flip = inverted ? 0x00 : 0xFF;
  const std::string head = "P4\r" + std::to_string(w) + " " + std::to_string(h) + "\r";
  AStream->Write(reinterpret_cast<const uint8_t*>(head.data()), uint32_t(head.size()));
  ReadingImageData([&] { data->Reset(); });
  std::vector<uint8_t> row(size_t((w + 7) / 8));
  for (int64_t y = 0; y < h; ++y) {
    const size_t got = ReadingImageData([&] { return data->Read(row.data(), row.size()); });
    // Past the end of the data a byte reads as 0xFF.
    std::fill(row.begin() + std::ptrdiff_t(got), row.end(), uint8_t(0xFF));
    for (uint8_t& b : row) b = uint8_t(b ^ flip);
    AStream->Write(row.data(), uint32_t(row.size()));
  }
  data->Reset();
}

void TvnPDImage::SaveToStream(TvnStream* AStream) {
  if (!AStream || GetWidth() == -1) return;
  AStream->SetPosition(0, soBeginning);
  WriteBmp(AStream, true);
}

void TvnPDImage::SaveToStream(TvnStream* AStream, bool AJpegAsJpeg, TvnOutFormat& AOutFormat) {
  if (!AStream) return;
  TvnPDColorSpace* cs = GetColorSpace();
  const int comps = cs ? cs->GetNoOfComps() : 1;
  const int bpc = GetBitsPerComponent();
  if (AJpegAsJpeg && GetImageType() == stDCT && (bpc == 1 || comps == 3)) {
    const std::string jpeg = IsInline() ? std::string() : JpegData();
    if (!IsInline() && jpeg.empty()) throw ExImageError("JPEG data cannot be read");
    if (jpeg.empty()) {
      // The format the caller set stays.
      WriteBmp(AStream, false);
    } else {
      AStream->Write(reinterpret_cast<const uint8_t*>(jpeg.data()), uint32_t(jpeg.size()));
      AOutFormat = ofJPEG;
    }
  } else if (bpc == 1 && comps == 1) {
    WritePbm(AStream);
    AOutFormat = ofPBM;
  } else {
    WriteBmp(AStream, false);
    AOutFormat = ofBMP;
  }
  AStream->SetPosition(0, soBeginning);
}

void TvnPDImage::SaveToBitmap(TvnCairoSurface& AOutBitmap) {
  // At the image's size, or a finer mask's (within the surface cap).
  constexpr int kAnySize = std::numeric_limits<int>::max();
  AOutBitmap.reset(DecodeToSurface(kAnySize, kAnySize));
}
