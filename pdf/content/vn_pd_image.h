#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/filters/jpx_image_decoder.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_image_color_map.h"
#include "pdf/graphics/vn_pd_xobject.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_stream.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_types.h"

class TvnPDColorSpace;
class TvnPDImageColorMap;
class TvnPDDictionary;
class TvnPDStream;

// An image could not be decoded (no size, an unsupported coding such as
// JPEG 2000, a mask that cannot be read).
SV_DECLARE_QUILLWORK_EXCEPTION(ExImageError);

enum TvnIntentType { itAbsoluteColorimetric, itRelativeColorimetric, itSaturation, itPerceptual };

// Caps on what one image may cost.
// Pixels of one decoded image surface: 2^24 (64 MB of ARGB32); larger
// images are decoded downsampled.
constexpr int64_t kMaxImageSurfacePixels = int64_t(1) << 24;
// Width or height of an image as its dictionary gives it.
constexpr int64_t kMaxImageSide = int64_t(1) << 24;
// Encoded bytes of one JPEG image handed to the JPEG library.
constexpr int64_t kMaxJpegBytes = int64_t(1) << 28;

// Reads the packed sample rows of an image one row at a time, one byte per
// value. Rows start on a byte boundary. Depths 1, 2, 4, 8 and 16 (the high
// byte of a 16-bit value is kept). Past the end of the data every byte
// reads 0xFF, as the stream's end marker -1 would.
class TvnPDImageStream {
 public:
  // ANoBits -1 is read as 1.
  TvnPDImageStream(TvnStream* AStream, int AWidth, int ANoComps, int ANoBits);
  void Reset();
  // The next unpacked row (the same buffer each call), AWidth x ANoComps
  // values, padded to a multiple of 8 for one-bit rows.
  const std::vector<uint8_t>& GetLine();
  // Copies the next pixel's values; reads a row first when the last one is
  // used up. Answers true.
  bool GetPixel(uint8_t* APix);
  // Drops the next row.
  void SkipLine();
  TvnStream* GetImageStream() const { return FStream; }

 private:
  // Reads ACount bytes into FRaw, 0xFF past the end.
  void ReadRaw(size_t ACount);

  TvnStream* FStream;  // not owned
  int FWidth;
  int FNoComps;
  int FNoBits;
  size_t FNoVals;
  std::vector<uint8_t> FImageLine;
  std::vector<uint8_t> FRaw;
  size_t FImgIdx;
  bool FAtEnd = false;
};

// An image XObject (or an inline image): reads its dictionary lazily and
// decodes its samples, with stencil masks, colour-key masks, explicit masks
// and soft masks, into a cairo image surface. Missing or unusable entries
// read as in the getters below; decoding raises ExImageError for what it
// cannot decode.
class TvnPDImage : public TvnPDXObject {
 public:
  using TvnColorSpaceLookup = std::function<TvnPDColorSpace*(const std::string&)>;

  // An image XObject over its stream object (not owned).
  TvnPDImage(TvnObject* AParentDoc, TvnPDElement* AResourceElement, TvnPDBaseObject* ABaseObject);
  // An inline image: its expanded dictionary (full key names) and its
  // still-encoded data, both owned.
  TvnPDImage(TvnObject* AParentDoc, TvnPDElement* AResourceElement, std::unique_ptr<TvnPDDictionary> AInlineDict,
             std::string AInlineData);
  ~TvnPDImage() override;

  bool IsImage() const override { return true; }
  bool IsInline() const { return FInlineDict != nullptr; }
  // The image dictionary: the stream's, or the inline image's. Lent.
  TvnPDDictionary* GetImageDict() const;
  // The stream of an image XObject; none for an inline image.
  TvnPDStream* GetImageStream() const;
  // The encoded bytes between ID and EI of an inline image.
  const std::string& GetInlineData() const { return FInlineData; }

  // "Width"/"W": -1 when absent or not a stream, 0 when not an integer.
  int GetWidth();
  void SetWidth(int AValue) { FWidth = AValue; }
  // "Height"/"H": -1 when absent, not an integer or not a stream.
  int GetHeight();
  void SetHeight(int AValue) { FHeight = AValue; }
  // "BitsPerComponent"/"BPC"; 1 for image masks without one; else -1.
  int GetBitsPerComponent();
  void SetBitsPerComponent(int AValue) { FBitsPerComponent = AValue; }
  // "ImageMask"/"IM" is true, or a colour-keyed decode has happened.
  bool GetImageMask();
  // "ColorSpace"/"CS", made from the entry, else looked up by name
  // through the lookup the caller set (the resources); nil when none.
  TvnPDColorSpace* GetColorSpace();
  TvnPDImageColorMap* GetColorMap();
  // The filter kind of the decoded data stream; stWeird without a stream.
  TvnStreamType GetImageType();
  TvnPDImage* GetMask();
  TvnPDImage* GetSoftMask();
  bool HasColorKeyMask();
  bool IsInlineImage() const { return FInlineDict != nullptr || FIsInlineImage; }
  void SetIsInlineImage(bool AValue) { FIsInlineImage = AValue; }
  bool IsSMaskMatteColor() const { return FIsSMaskMatteColor; }
  bool Interpolate() const { return false; }
  TvnIntentType Intent() const { return FIntentType; }
  void SetIntent(TvnIntentType AValue) { FIntentType = AValue; }

  // The colour a stencil mask paints with (0..1 each).
  void SetFillColor(double AR, double AG, double AB);
  void SetColorSpaceLookup(TvnColorSpaceLookup ALookup) { FLookup = std::move(ALookup); }

  // Decodes the image into a new ARGB32 surface (premultiplied; the caller
  // destroys it) at most AMaxWidth x AMaxHeight pixels and at most
  // kMaxImageSurfacePixels: larger images are sampled down while they are
  // read, so memory stays bounded whatever size the dictionary claims.
  // The surface covers the whole image: its first row is the image's first
  // (top) row.
  cairo_surface_t* DecodeToSurface(int AMaxWidth, int AMaxHeight);

  // The output size DecodeToSurface chooses for an image of AW x AH.
  static void OutputSize(int64_t AW, int64_t AH, int AMaxWidth, int AMaxHeight, int& AOutW, int& AOutH);

 protected:
  std::unique_ptr<TvnPDDictionary> FInlineDict;
  std::string FInlineData;

 private:
  TvnPDDictionary* Dict() const { return GetImageDict(); }
  // The decoded sample stream: the XObject's, or one made over the inline
  // data through the inline dictionary's filters.
  TvnStream* DataStream();
  TvnPDBaseObject* LookUp2(const char* ALong, const char* AShort) const;
  // One byte per output pixel: the mask or soft mask's alpha at AW x AH.
  std::vector<uint8_t> DecodeAlphaPlane(int AW, int AH, bool AStencil);
  cairo_surface_t* DecodeJpeg(int AOutW, int AOutH);

  // JPEG 2000 data decoded once, for an output of at least AOutW x AOutH:
  // its 8-bit samples as a stream of rows, read through the image
  // dictionary's colour space when that fits the component count, else
  // through the codestream's own. Raises ExImageError when OpenJPEG
  // refuses the data.
  struct TJpxSamples {
    pdf_filters::TvnJpxImage Image;
    RefPtr<TvnMemoryStream> Stream;
    std::unique_ptr<TvnPDColorSpace> OwnSpace;
    TvnPDColorSpace* Space = nullptr;
    std::unique_ptr<TvnPDImageColorMap> Map;
  };
  TJpxSamples& DecodeJpxSamples(int AOutW, int AOutH);
  std::unique_ptr<TJpxSamples> FJpx;

  int FWidth = -1;
  int FHeight = -1;
  int FBitsPerComponent = -1;
  int FImageMask = -1;
  bool FHasImageMask = false;
  std::unique_ptr<TvnPDColorSpace> FColorSpace;
  TvnPDColorSpace* FLookedUpSpace = nullptr;
  bool FColorSpaceRead = false;
  std::unique_ptr<TvnPDImageColorMap> FColorMap;
  std::unique_ptr<TvnPDImageColorMap> FColorMap8;  // for 16-bit samples cut to 8
  TvnIntentType FIntentType = itAbsoluteColorimetric;
  std::unique_ptr<TvnPDImage> FSoftMask;
  bool FSoftMaskRead = false;
  bool FIsInlineImage = false;
  std::unique_ptr<TvnPDImage> FMask;
  bool FMaskRead = false;
  bool FHasColorKeyMask = false;
  std::array<double, 32> FColorKeyMin{};
  std::array<double, 32> FColorKeyMax{};
  int FColorKeyPairs = 0;
  std::array<double, 4> FSMaskMatteColour{};
  bool FIsSMaskMatteColor = false;
  double FFillR = 0, FFillG = 0, FFillB = 0;
  TvnColorSpaceLookup FLookup;
  std::unique_ptr<TvnPDStream> FInlineStream;
  bool FInlineStreamMade = false;
};

// A PostScript XObject: made, never painted.
class TvnPDPostScript : public TvnPDXObject {
 public:
  TvnPDPostScript(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
      : TvnPDXObject(AParentDoc, AParentElement, ABaseObject) {
    FSubType = "PS";
  }
  bool IsPostScript() const override { return true; }
};
