#pragma once

#include <memory>

#include "pdf/content/vn_search_device.h"

class TvnWideStringList;

// The search device for text extraction. Plain mode: the page's lines go
// to the caller's list as the search device gives them (each with its
// TvnLine). Formatting mode: the line analyser keeps table columns apart
// (runs of spaces, tabs) and only the texts of the lines reach the
// caller's list, a trailing CR LF cut.
class TvnTextExport : public TvnSearchDevice {
 public:
  TvnTextExport(TvnWideStringList* AStrList, bool ANeedFormatting);
  ~TvnTextExport() override;

  bool NeedFormatting() const { return FNeedFormatting; }
  // Width of "W" in an 8-point "MS Sans Serif" screen font, in pixels.
  double XFactor() const { return FXFactor; }
  // The YFactor of the last line copied (8 before any).
  double YFactor() const { return FYFactor; }
  // Lines of the last page minus one (formatting mode).
  int PageLineCount() const { return FPageLineCount; }

  void EndPage() override;

 private:
  double FXFactor = 0;
  double FYFactor = 8;
  int FPageLineCount = 0;
  TvnWideStringList* FStringList = nullptr;       // the caller's (formatting mode)
  std::unique_ptr<TvnWideStringList> FTempStrList;  // the device's own lines (formatting mode)
  bool FNeedFormatting;
};
