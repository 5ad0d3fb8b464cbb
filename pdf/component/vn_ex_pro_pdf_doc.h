#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/component/vn_image_properties.h"
#include "pdf/component/vn_pdf_page_elements.h"
#include "pdf/component/vn_search_element.h"
#include "pdf/objects/ref_ptr.h"

class TvnBitmap;
class TvnCanvas;
class TvnMemStore;
class TvnWideStringList;
struct TvnRgbImage;

// The component with page rendering: a page drawn into a new bitmap at a
// chosen resolution, or onto a drawing context the caller supplies. Each
// fills its target white first. Page numbers outside 1..PageCount raise
// EInvalidPageError before anything is made; drawing errors pass to the
// caller. One thread at a time.
class TvnExProPDFDocument : public TvnExPDFDocument {
 public:
  TvnExProPDFDocument() = default;

  // A new bitmap of the page (crop box, else media box, turned by the page's
  // own rotation) at axDPI x ayDPI, drawn for printing (annotations that
  // are to be printed included) with anti-aliasing; both resolution fields
  // come from ayDPI. The bitmap is the caller's.
  std::unique_ptr<TvnBitmap> GetBitmap(int32_t aPageNumber, int32_t axDPI, int32_t ayDPI, int32_t aRotationAngle);
  // Draws the page into (0, 0, aWidth, aHeight) of aDC, white first. Tests
  // nothing itself: the caller passes a loaded document's page.
  void RenderToDC(TvnCanvas& aDC, uint32_t aWidth, uint32_t aHeight, int32_t aPageNum, double axDPI, double ayDPI,
                  int32_t aRotationAngle, bool aAntiAliasing, bool aForPrinting);
  // Draws the page at display size (72 dpi in display pixels) on ACanvas,
  // without the annotations.
  void RenderToCanvas(int32_t PageNo, TvnCanvas& ACanvas, TvnTextOutputPrecision aTextPrecision, int32_t RotationAngle);
  // Links are not activated on a bitmap: these do nothing.
  void ActivateLinks(const std::string& aPageRange) {}
  void ActivateLinks() {}

  // Writes the pages of aPageRange ("" every page) as image files into
  // aLocation ("" the current directory), named prefix + "_" + n, else
  // after the document's file name (base + "_Page_" + n), else "Page_" + n,
  // with ".bmp", ".jpeg" or ".tiff"; a multi-page TIFF is named prefix +
  // "_" + first page, base + ".tiff" or "TEMP_" + first page + ".tiff".
  // OnSaving may rename each file or end the call (a multi-page TIFF then
  // keeps the frames written so far). aImageProperties null: the defaults
  // (96 x 96 dpi, 24 bits). A bad range raises EInvalidPageError and itEMF
  // raises EUnsupportedImageError, both before anything is written.
  void SaveAsImage(const std::string& aPageRange, TvnImageType aImagetype, const std::filesystem::path& aLocation,
                   const std::string& aFileNamePrefix, const TvnImageProperties* aImageProperties);
  // The same images as new memory streams appended to AOutputStreamList
  // (one per page, a multi-page TIFF in one); streams already in the list
  // are left alone. No OnSaving event. A null list: the images are made
  // and dropped.
  void SaveImageAsStream(const std::string& aPageRange, TvnImageType aImagetype,
                         const TvnImageProperties* aImageProperties,
                         std::vector<RefPtr<TvnMemStore>>* AOutputStreamList);
  // Errors met while the page of the last GetBitmap, RenderToDC or
  // RenderToCanvas was drawn (the picture holds what was drawn): how many,
  // and the first one's message. 0 for a page drawn cleanly.
  int LastPageErrors() const { return FLastPageErrors; }
  const std::string& LastPageError() const { return FLastPageError; }

  // Text search (vn_ex_pro_pdf_doc_search.cpp) over the lines the search
  // device reads from each page (72 dpi, media box, no annotations). The
  // first hit from page APageNum (0: from page 1 on until a page has hits;
  // a page outside 1..PageCount: page 1 only); none without hits.
  TvnSearchElement* SearchFirst(const std::u16string& ASearchText, TvnSearchTypes AOptions, int32_t APageNum);
  // The hit after AElement: the next one of its page, else the first of the
  // next page; a page without hits gives an element with an empty line;
  // none past the last page, and none for an element that is not from the
  // current search (one of an earlier search, or any other pointer).
  // Elements handed out by SearchFirst and SearchNext stay valid until the
  // document is reset or replaced (the component owns them).
  TvnSearchElement* SearchNext(TvnSearchElement* AElement);
  // Every hit from AStartPage to the last page, page by page.
  void SearchAll(const std::u16string& ASearchText, TvnSearchTypes AOptions, const TvnSearchEvent& ASearchEvent,
                 int32_t AStartPage);
  void SearchAll(const std::u16string& ASearchText, TvnSearchTypes AOptions, TvnSearchList& ASearchList,
                 int32_t AStartPage);
  // All hits of the first text, then of the second, and so on.
  void SearchAll(const std::vector<std::u16string>& ASearchTexts, TvnSearchTypes AOptions,
                 TvnSearchList& ASearchList, int32_t AStartPage);
  // The hits of one page appended to ASearchList.
  void SearchInPage(int32_t APageNum, const std::u16string& ASearchText, TvnSearchTypes AOptions,
                    TvnSearchList& ASearchList);
  // Replaces every hit of ASearchText from page AStartPage on (0: as
  // SearchFirst; a page outside the document: from page 1): the hit's
  // glyphs are taken out of the page's own content (vnTextEraser), its box
  // is painted white and AReplaceHTMLText (tagged text, TextOut) is written
  // at its top-left corner, all in display pixels whatever the measurement
  // unit. Answers the number of hits replaced.
  int32_t SearchAndReplace(const std::u16string& ASearchText, const std::u16string& AReplaceHTMLText,
                           int32_t AStartPage, TvnSearchTypes ASearchOptions);
  // The parts of the page's lines that aRegion (display pixels, 96 dpi,
  // top-left origin) covers, one element per line that has any.
  void GetText(int32_t APageNum, const TvnIntRectangle& aRegion, TvnSearchList& AResultList);
  // The page's text with its layout (ExtractTextFromPage(APageNo, true));
  // none without a document model.
  std::unique_ptr<TvnWideStringList> ExtractTextFormatted(int32_t APageNo);

  // The pixels-per-metre value of a resolution: dpi * 39.370079 rounded,
  // plus 1, kept to 16 bits (150 dpi: 5907).
  static uint16_t PelsPerMeter(int32_t ADpi);

  // ---- Page elements (vn_pdf_page_elements.cpp) ----
  // Runs page aPageNumber through the element enumerator: every image at
  // once, then every text run, of the kinds aElementTypes names, placed in
  // aMUnit from the page's top-left corner. Nothing without a loaded
  // document; EInvalidPageError for a page outside the document.
  void EnumPageElements(int32_t aPageNumber, const TvnElementTypes& aElementTypes, TvnMeasurementUnit aMUnit,
                        TvnPDFTextType TextType, const TvnEnumPageElementCallBack& CallBackEvent);
  // The same elements collected in a new list, which the caller owns.
  std::unique_ptr<TvnPDFPageElementList> GetPageElements(int32_t APageNo, const TvnElementTypes& ElementTypes,
                                                         TvnMeasurementUnit MMUnit);

 private:
  // The page bitmap of GetBitmap(n, xDPI, yDPI, 0) as an RGB picture.
  TvnRgbImage PageImage(int32_t APage, const TvnImageProperties& AOptions);
  static void SetBitmapResolution(TvnBitmap& ABitmap, int32_t ADpi);
  std::unique_ptr<TvnCanvas> Render(int32_t APageNum, double AhDPI, double AvDPI, bool AAntiAlias, bool AAnnots);

  // The page's text lines (a TvnLine on each) into ALines.
  void ExtractPageLines(TvnWideStringList& ALines, int32_t APageNum);
  // 1-based position of AText in ALine at or after AStart; 0 when none.
  static int32_t FindInLine(const std::u16string& AText, const std::u16string& ALine, int32_t AStart,
                            TvnSearchTypes AOptions);

  int FLastPageErrors = 0;
  std::string FLastPageError;
  // The search list of the current page replaced by ANew; the elements
  // handed out from the old one are kept (FHandedOut).
  void ReplaceSearchList(std::unique_ptr<TvnSearchList> ANew);
  // Drops the search state of a document that was reset or replaced.
  void CheckSearchModel();
  // An element with an empty line for the current page, appended to the
  // empty search list (SearchNext moves on from it).
  TvnSearchElement* EmptyPageElement();

  // The search state: the hits of the current page and what is searched.
  std::unique_ptr<TvnSearchList> FSearchList;
  // The elements of earlier pages and searches: a caller may still hold
  // them. Kept until the document is reset or replaced.
  std::vector<std::shared_ptr<TvnSearchElement>> FHandedOut;
  std::weak_ptr<const void> FSearchAlive;  // the model the search state reads
  std::u16string FSearchStr;
  TvnSearchTypes FSearchOptions = 0;
  int32_t FCurrentSearchPage = 0;
};
