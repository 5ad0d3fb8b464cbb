/*
 * Extracts page text through the search device. In plain mode the device fills the caller's list
 * directly. In formatting mode it fills a list of its own, and EndPage copies each line's text to
 * the caller's list, then empties its own list for the next page. The constructor picks the list
 * and measures XFactor once. It tracks table columns only in formatting mode.
 */
#include "pdf/content/vn_text_export.h"

#include "pdf/content/vn_line_analyzer.h"
#include "pdf/objects/vn_wide_string_list.h"
#include "pdf/fonts/vn_text_measure.h"

namespace {

// The list the search device fills: the device's own in formatting mode.
TvnWideStringList* LinesFor(TvnWideStringList* AStrList, bool ANeedFormatting,
                            std::unique_ptr<TvnWideStringList>& ATemp) {
  // Plain mode: the caller's list gets the lines and no temporary list exists.
  if (!ANeedFormatting) return AStrList;
  ATemp = std::make_unique<TvnWideStringList>();
  return ATemp.get();
}

}  // namespace

TvnTextExport::TvnTextExport(TvnWideStringList* AStrList, bool ANeedFormatting)
    : TvnSearchDevice(nullptr), FNeedFormatting(ANeedFormatting) {
  FLines = LinesFor(AStrList, ANeedFormatting, FTempStrList);
  // FStringList stays null in plain mode, so EndPage's copy has nowhere to go there.
  if (ANeedFormatting) FStringList = AStrList;
  FXFactor = MeasureText("W", vnFont::TvnFont("MS Sans Serif", 8, 0, 0)).Width;
  SetMaintainTableAndColumn(FNeedFormatting);
}

TvnTextExport::~TvnTextExport() = default;

void TvnTextExport::EndPage() {
  TvnSearchDevice::EndPage();
  // Plain mode has nothing to copy: the caller's list already holds the page.
  if (!FNeedFormatting || !FTempStrList) return;
  // Clears the temporary list on every way out of EndPage, even if Add raises, so the next page
  // never sees this page's lines.
  struct TClear {
    TvnWideStringList& L;
    ~TClear() { L.Clear(); }
  } clear{*FTempStrList};
  // An empty page gives -1.
  FPageLineCount = FTempStrList->GetCount() - 1;
  for (int i = 0; i < FTempStrList->GetCount(); ++i) {
    // Lines without a TvnLine leave FYFactor as it was.
    if (auto* line = dynamic_cast<TvnLine*>(FTempStrList->vnGetObject(i))) FYFactor = line->getYFactor();
    std::u16string text = FTempStrList->Get(i);
    // A trailing CR LF pair goes; a lone CR stays.
    if (text.size() >= 2 && text[text.size() - 2] == u'\r' && text.back() == u'\n') text.resize(text.size() - 2);
    if (FStringList) FStringList->Add(text);
  }
}
