#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/component/vn_measurement_unit.h"
#include "pdf/graphics/vn_pd_export_device.h"
#include "pdf/objects/vn_pdf_classes.h"

// The page-element enumerator: a device of the page interpreter that draws
// nothing and reports the page's text runs and images as page elements,
// placed in points from the page's top-left corner (72 dpi, no rotation)
// and handed out in a measurement unit.

using TvnElementTypes = std::set<TvnPDFElementType>;

class TvnEnumElementsDev;
// (device, element (the receiver owns it), its kind, page number)
using TvnEnumPageElementCallBack =
    std::function<void(TvnEnumElementsDev*, std::unique_ptr<TvnPDFPageElement>, TvnPDFElementType, int32_t)>;

class TvnEnumElementsDev : public TvnPDExportDevice {
 public:
  TvnEnumElementsDev(TvnElementTypes AElementTypes, TvnPDFTextType ATextType, TvnMeasurementUnit AUnit,
                     TvnEnumPageElementCallBack ACallBack);

  void StartPage(int AnPage, TvnPDState* AState) override;
  // Hands out the page's text runs in the order they were shown.
  void EndPage() override;
  // One text run per shown string; a string of the single byte 0x03 is
  // ignored.
  void BeginString(TvnPDState* AState, std::string AStr) override;
  void DrawChar(TvnPDState* AState, double AX, double AY, double ADx, double ADy, int ACode,
                const std::string& ACharName) override;
  void EndString(TvnPDState* AState) override;
  // Reported at once: place and size, and the data as TvnPDImage writes it
  // (a DCT image through its JPEG form, which keeps the JPEG data of colour
  // and bilevel images; anything else as its BMP, at most
  // kMaxImageSurfacePixels); none for an image that cannot be decoded,
  // which is noted as the page's drawing error (NoteImageError).
  void DrawImage(TvnPDState* AState, TvnPDImage* AImage) override;

  TvnPDFTextType TextType() const { return FTextType; }

 private:
  struct TRun {
    std::u16string Text;
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Any = false;
  };

  bool Wants(TvnPDFElementType AType) const { return FElementTypes.count(AType) != 0; }
  // Glyph to Unicode from the character map of the font's embedded
  // program, read once per font; empty without one.
  const std::unordered_map<uint32_t, char32_t>& ProgramUnicode(class TvnPDFont* AFont);

  TvnElementTypes FElementTypes;
  TvnPDFTextType FTextType;
  TvnMeasurementUnit FMMUnit;
  TvnEnumPageElementCallBack FCallBackEvent;
  int32_t FPageNo = 0;
  double FPageHeight = 0;  // of the page as displayed, points
  std::vector<TRun> FTextList;
  TRun FRun;
  bool FInString = false;
  bool FIgnoreString = false;
  std::unordered_map<const class TvnPDFont*, std::unordered_map<uint32_t, char32_t>> FProgramUnicode;
};
