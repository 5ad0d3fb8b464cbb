#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/vn_canvas.h"
#include "pdf/content/vn_pd_content_writer.h"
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
class TvnPDState;
class TvnPDStream;
class TvnMemoryStream;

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
// Pixels of one bilevel image written out as PBM (32 MB of file): the
// rows are padded when the data ends early, so the size the dictionary
// claims must be bounded before anything is written.
constexpr int64_t kMaxPbmPixels = int64_t(1) << 28;

// The /Decode table of an image as a caller may fill it.
using TvnImageDecodeArray = std::array<double, 513>;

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
  // The decoded sample stream the rows are read from; not owned.
  TvnStream* GetStream() const { return FStream; }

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
// cannot decode, a decoder's own error (a stream it refuses) included with
// the decoder's reason.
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
  // through the lookup the caller set, else in the resources the image
  // belongs to; nil when none.
  TvnPDColorSpace* GetColorSpace();
  TvnPDImageColorMap* GetColorMap();
  // The filter kind of the decoded data stream; stWeird without a stream.
  TvnStreamType GetImageType();
  TvnPDImage* GetMask();
  TvnPDImage* GetSoftMask();
  bool HasColorKeyMask();
  bool IsInlineImage() const { return FInlineDict != nullptr || FIsInlineImage; }
  void SetIsInlineImage(bool AValue) { FIsInlineImage = AValue; }
  // Whether the soft mask has /Matte (its colours are un-premultiplied);
  // set by reading SoftMask.
  bool IsSMaskMatteColor() const { return FIsSMaskMatteColor; }
  void SetIsSMaskMatteColor(bool AValue) { FIsSMaskMatteColor = AValue; }
  bool Interpolate() const { return false; }
  TvnIntentType Intent() const { return FIntentType; }
  void SetIntent(TvnIntentType AValue) { FIntentType = AValue; }

  // The graphics state of the painting: its fill colour paints a stencil
  // mask (and the mask of this image). Callers set it before every decode.
  // Not owned.
  void SetState(TvnPDState* Value);
  TvnPDState* GetState() const { return FState; }
  // The colour a stencil mask paints with (0..1 each).
  void SetFillColor(double AR, double AG, double AB);
  // On a soft-mask image (GetSoftMask of its image): the next byte of its
  // decoded data, read as alpha; -1 at the end or on any other image.
  int AlphaComp();
  // The mask stream rewound, or none; nothing in the toolkit sets one.
  TvnMemoryStream* MaskImage();

  // Writes a BMP file of the decoded image (24 bits; masks, soft masks and
  // colour keys applied over white) from position 0 of AStream, which is
  // left after it; nothing when Width reads -1. A /Mask or /SMask larger
  // than the image gives the BMP its size (each side the larger of the
  // two). Images of more than kMaxImageSurfacePixels are written at that
  // many pixels. Raises
  // ExImageError for what cannot be decoded.
  void SaveToStream(TvnStream* AStream);
  // Writes the image at AStream's position and answers its format in
  // AOutFormat; AStream is rewound to 0 afterwards. With AJpegAsJpeg, a DCT
  // image of one bit per component or of three components is its JPEG data
  // as the file holds it (ofJPEG; an inline one a BMP, AOutFormat left as
  // it was); a one-bit image of one component is a raw PBM ("P4", CR, width
  // and height, CR, then the rows of its decoded data, each byte inverted
  // unless /Decode is [1 0], so that 1 is black; ofPBM); anything else a
  // 24-bit BMP of its samples, masks left out (ofBMP). Raises ExImageError
  // for what cannot be decoded and for a PBM of more than kMaxPbmPixels.
  void SaveToStream(TvnStream* AStream, bool AJpegAsJpeg, TvnOutFormat& AOutFormat);
  // Replaces AOutBitmap with a new surface of the decoded image (ARGB32
  // premultiplied, the image's size or a larger mask's within
  // kMaxImageSurfacePixels, masks applied as alpha). Raises ExImageError as DecodeToSurface does.
  void SaveToBitmap(TvnCairoSurface& AOutBitmap);

  // The /Decode table a caller may fill; nothing here reads or writes it.
  TvnImageDecodeArray Decode;

  void SetColorSpaceLookup(TvnColorSpaceLookup ALookup) { FLookup = std::move(ALookup); }

  // Decodes the image into a new ARGB32 surface (premultiplied; the caller
  // destroys it) at most AMaxWidth x AMaxHeight pixels and at most
  // kMaxImageSurfacePixels: larger images are sampled down while they are
  // read, so memory stays bounded whatever size the dictionary claims.
  // The surface covers the whole image: its first row is the image's first
  // (top) row. With AWithMasks false the samples alone are decoded: no
  // /Mask, /SMask or colour key (a stencil mask is its own samples).
  cairo_surface_t* DecodeToSurface(int AMaxWidth, int AMaxHeight, bool AWithMasks = true);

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
  // The JPEG data as the file holds it (line ends before it dropped); empty
  // when the image is no DCT image or the data passes kMaxJpegBytes.
  std::string JpegData();
  // A 24-bit BMP of the image decoded at its size (within the surface cap)
  // and put over white.
  void WriteBmp(TvnStream* AStream, bool AWithMasks);
  void WritePbm(TvnStream* AStream);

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
  TvnPDState* FState = nullptr;                // not owned
  TvnStream* FSoftMaskStream = nullptr;        // set on a soft-mask image; not owned
  RefPtr<TvnMemoryStream> FMaskStream;         // never set here
  TvnColorSpaceLookup FLookup;
  std::unique_ptr<TvnPDStream> FInlineStream;
  bool FInlineStreamMade = false;
};

// A PostScript XObject: made, never painted.
class TvnPDPostScript : public TvnPDXObject {
 public:
  TvnPDPostScript(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
      : TvnPDXObject(AParentDoc, AParentElement, ABaseObject) {
    FSubType = xtPostScript;
  }
  bool IsPostScript() const override { return true; }
};
