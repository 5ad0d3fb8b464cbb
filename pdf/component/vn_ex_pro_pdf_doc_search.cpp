// Text search and region text of the component: the lines come from the
// search device run over a page at 72 dpi; hits are boxed by the glyph
// rectangles of their characters, in display pixels (96 dpi).

#include <cmath>
#include <cwctype>
#include <string>

#include "pdf/component/vn_ex_pro_pdf_doc.h"
#include "pdf/component/vn_text_eraser.h"
#include "pdf/content/vn_line_analyzer.h"
#include "pdf/content/vn_search_device.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_wide_string_list.h"

namespace {

std::u16string Upper(std::u16string AText) {
  for (char16_t& c : AText)
    if (c < 0xD800 || c >= 0xE000) c = char16_t(std::towupper(wint_t(c)));
  return AText;
}

// Points to display pixels: times 4/3, to the nearest, halves to even.
int32_t ToPixels(double AValue) {
  const double v = std::nearbyint(AValue * 4.0 / 3.0);
  if (!std::isfinite(v)) return 0;
  return int32_t(std::max(-2147483648.0, std::min(2147483647.0, v)));
}

// Widens ARect by glyph AGlyph: left and top take the smaller value (a
// glyph value of 0 is ignored), right and bottom the larger.
void Widen(TvnIntRect& ARect, const TvnIntRect& AGlyph) {
  if (AGlyph.Left != 0 && AGlyph.Left < ARect.Left) ARect.Left = AGlyph.Left;
  if (AGlyph.Top != 0 && AGlyph.Top < ARect.Top) ARect.Top = AGlyph.Top;
  if (AGlyph.Right > ARect.Right) ARect.Right = AGlyph.Right;
  if (AGlyph.Bottom > ARect.Bottom) ARect.Bottom = AGlyph.Bottom;
}

TvnIntRectangle Scaled(const TvnIntRect& ARect) {
  return {ToPixels(ARect.Left), ToPixels(ARect.Top), ToPixels(ARect.Right), ToPixels(ARect.Bottom)};
}

}  // namespace

void TvnExProPDFDocument::ExtractPageLines(TvnWideStringList& ALines, int32_t APageNum) {
  if (!PDDoc()) return;
  TvnSearchDevice device(&ALines);
  PDDoc()->DisplayPage(&device, APageNum, 72.0, 72.0, 0, true, false, false, false);
  NotePageReadErrors(APageNum, device);
}

int32_t TvnExProPDFDocument::FindInLine(const std::u16string& AText, const std::u16string& ALine, int32_t AStart,
                                        TvnSearchTypes AOptions) {
  std::u16string text = AText, line = ALine;
  if (AOptions & (1u << stWholeWord)) {
    text += u' ';
    line += u' ';
  }
  if (!(AOptions & (1u << stCaseSensitive))) {
    text = Upper(std::move(text));
    line = Upper(std::move(line));
  }
  if (text.empty() || AStart < 1) return 0;
  const size_t p = line.find(text, size_t(AStart - 1));
  return p == std::u16string::npos ? 0 : int32_t(p + 1);
}

void TvnExProPDFDocument::SearchInPage(int32_t APageNum, const std::u16string& ASearchText, TvnSearchTypes AOptions,
                                       TvnSearchList& ASearchList) {
  if (!PDDoc() || GetPageCount() == 0 || ASearchText.empty()) return;
  TvnWideStringList lines;
  ExtractPageLines(lines, APageNum);
  const int32_t length = int32_t(ASearchText.size());
  for (int32_t i = 0; i < lines.GetCount(); ++i) {
    const std::u16string line = lines.Get(i);
    int32_t start = 1;
    for (;;) {
      const int32_t pos = FindInLine(ASearchText, line, start, AOptions);
      if (pos <= 0) break;
      auto e = std::make_shared<TvnSearchElement>();
      e->FPageNum = APageNum;
      e->FIndex = pos;
      e->FText = line;
      TvnIntRect rect;
      GetLineRect(&lines, i, pos, rect);
      for (int32_t k = pos + 1; k < pos + length; ++k) {
        TvnIntRect g;
        if (GetLineRect(&lines, i, k, g)) Widen(rect, g);
      }
      e->FRect = Scaled(rect);
      ASearchList.emplace_back(line, std::move(e));
      start = pos + length;
    }
  }
}

void TvnExProPDFDocument::CheckSearchModel() {
  // The elements belong to the document they were read from: a Reset or
  // another load ends them (the token they were made under is gone).
  if (FSearchAlive.owner_before(ModelAlive()) || ModelAlive().owner_before(FSearchAlive)) {
    FSearchList.reset();
    FHandedOut.clear();
    FSearchAlive = ModelAlive();
  }
}

void TvnExProPDFDocument::ReplaceSearchList(std::unique_ptr<TvnSearchList> ANew) {
  if (FSearchList)
    for (auto& item : *FSearchList) FHandedOut.push_back(std::move(item.second));
  FSearchList = std::move(ANew);
}

TvnSearchElement* TvnExProPDFDocument::EmptyPageElement() {
  auto empty = std::make_shared<TvnSearchElement>();
  empty->FPageNum = FCurrentSearchPage;
  FSearchList->emplace_back(std::u16string(), std::move(empty));
  TvnSearchElement* e = FSearchList->back().second.get();
  e->FSearchIndex = int32_t(FSearchList->size() - 1);
  return e;
}

TvnSearchElement* TvnExProPDFDocument::SearchFirst(const std::u16string& ASearchText, TvnSearchTypes AOptions,
                                                   int32_t APageNum) {
  CheckSearchModel();
  const int32_t count = GetPageCount();
  if (count == 0) return nullptr;
  FCurrentSearchPage = (APageNum < 1 || APageNum > count) ? 1 : APageNum;
  FSearchStr = ASearchText;
  FSearchOptions = AOptions;
  ReplaceSearchList(std::make_unique<TvnSearchList>());
  SearchInPage(FCurrentSearchPage, FSearchStr, FSearchOptions, *FSearchList);
  if (APageNum == 0)
    while (FSearchList->empty() && FCurrentSearchPage < count)
      SearchInPage(++FCurrentSearchPage, FSearchStr, FSearchOptions, *FSearchList);
  if (FSearchList->empty()) return nullptr;
  TvnSearchElement* first = FSearchList->front().second.get();
  first->FSearchIndex = 0;
  return first;
}

TvnSearchElement* TvnExProPDFDocument::SearchNext(TvnSearchElement* AElement) {
  CheckSearchModel();
  if (!FSearchList || !AElement) return nullptr;
  // The element is found by its address in the current list and never
  // read: one from an earlier search (or anything else) is refused.
  size_t at = 0;
  while (at < FSearchList->size() && (*FSearchList)[at].second.get() != AElement) ++at;
  if (at == FSearchList->size()) return nullptr;
  if (at + 1 < FSearchList->size()) {
    TvnSearchElement* e = (*FSearchList)[at + 1].second.get();
    e->FSearchIndex = int32_t(at + 1);
    return e;
  }
  if (FCurrentSearchPage >= GetPageCount()) return nullptr;
  ++FCurrentSearchPage;
  ReplaceSearchList(std::make_unique<TvnSearchList>());
  SearchInPage(FCurrentSearchPage, FSearchStr, FSearchOptions, *FSearchList);
  if (FSearchList->empty()) return EmptyPageElement();
  TvnSearchElement* first = FSearchList->front().second.get();
  first->FSearchIndex = 0;
  return first;
}

int32_t TvnExProPDFDocument::SearchAndReplace(const std::u16string& ASearchText, const std::u16string& AReplaceHTMLText,
                                              int32_t AStartPage, TvnSearchTypes ASearchOptions) {
  // The hit boxes are display pixels: the painting and the text take them
  // so, whatever unit the caller chose.
  struct TUnit {
    TvnExProPDFDocument* Doc;
    TvnMeasurementUnit Old;
    ~TUnit() { Doc->SetMeasurementUnit(Old); }
  } unit{this, MeasurementUnit()};
  SetMeasurementUnit(muPixels);
  TvnSearchElement* e = SearchFirst(ASearchText, ASearchOptions, AStartPage);
  // A start page without hits does not end the search: the pages after it
  // are searched as SearchNext goes on.
  if (!e && FSearchList && GetPageCount() > 0) e = EmptyPageElement();
  int32_t count = 0;
  int32_t erasedPage = 0;
  while (e) {
    if (!e->Line().empty() && e->PageNum() != erasedPage) {
      // The old text leaves the page's content before it is painted over:
      // the hits of this page, all found before anything changed.
      std::vector<vnTextEraser::TBox> boxes;
      for (const auto& item : *FSearchList) {
        const TvnIntRectangle& r = item.second->BoundingRect();
        if (!item.second->Line().empty()) boxes.push_back({r.Left * 0.75, r.Top * 0.75, r.Right * 0.75, r.Bottom * 0.75});
      }
      erasedPage = e->PageNum();
      vnTextEraser::ErasePageText(*PDDoc(), erasedPage, boxes);
    }
    if (!e->Line().empty()) {
      const TvnIntRectangle& r = e->BoundingRect();
      MaskRect(e->PageNum(), TvnIntRect{r.Left, r.Top, r.Right, r.Bottom}, 0xFFFFFF);
      TextOut(AReplaceHTMLText, std::to_string(e->PageNum()), r.Left, r.Top);
      ++count;
    }
    e = SearchNext(e);
  }
  return count;
}

void TvnExProPDFDocument::SearchAll(const std::u16string& ASearchText, TvnSearchTypes AOptions,
                                    const TvnSearchEvent& ASearchEvent, int32_t AStartPage) {
  const int32_t count = GetPageCount();
  for (int32_t page = std::max(AStartPage, 1); page <= count; ++page) {
    TvnSearchList list;
    SearchInPage(page, ASearchText, AOptions, list);
    if (!ASearchEvent) continue;
    bool go = true;
    ASearchEvent(this, list, page, go);
    if (!go) break;
  }
}

void TvnExProPDFDocument::SearchAll(const std::u16string& ASearchText, TvnSearchTypes AOptions,
                                    TvnSearchList& ASearchList, int32_t AStartPage) {
  const int32_t count = GetPageCount();
  for (int32_t page = std::max(AStartPage, 1); page <= count; ++page)
    SearchInPage(page, ASearchText, AOptions, ASearchList);
}

void TvnExProPDFDocument::SearchAll(const std::vector<std::u16string>& ASearchTexts, TvnSearchTypes AOptions,
                                    TvnSearchList& ASearchList, int32_t AStartPage) {
  for (const std::u16string& text : ASearchTexts) SearchAll(text, AOptions, ASearchList, AStartPage);
}

void TvnExProPDFDocument::GetText(int32_t APageNum, const TvnIntRectangle& aRegion, TvnSearchList& AResultList) {
  if (!PDDoc() || GetPageCount() == 0) return;
  // Display pixels to points: left and top down, right and bottom up.
  const double k = 72.0 / 96.0;
  const double left = std::floor(aRegion.Left * k), top = std::floor(aRegion.Top * k);
  const double right = std::ceil(aRegion.Right * k), bottom = std::ceil(aRegion.Bottom * k);
  TvnWideStringList lines;
  ExtractPageLines(lines, APageNum);
  for (int32_t i = 0; i < lines.GetCount(); ++i) {
    auto e = std::make_shared<TvnSearchElement>();
    e->FPageNum = APageNum;
    TvnIntRect rect;
    GetLineRect(&lines, i, 1, rect);
    std::u16string collected;
    const bool lineInside = top < rect.Top && rect.Bottom < bottom;
    const bool regionInside = rect.Top < top && bottom < rect.Bottom;
    if (lineInside || regionInside) {
      const std::u16string line = lines.Get(i);
      for (int32_t c = 1; c <= int32_t(line.size()); ++c) {
        TvnIntRect g;
        if (!GetLineRect(&lines, i, c, g)) continue;
        if ((left < g.Left && g.Right < right) || (g.Left < left && right < g.Right)) {
          Widen(rect, g);
          collected += line[size_t(c - 1)];
        }
      }
    }
    e->FRect = Scaled(rect);
    e->FText = collected;
    if (!collected.empty()) AResultList.emplace_back(collected, std::move(e));
  }
}

std::unique_ptr<TvnWideStringList> TvnExProPDFDocument::ExtractTextFormatted(int32_t APageNo) {
  return PDDoc() ? ExtractTextFromPage(APageNo, true) : nullptr;
}
