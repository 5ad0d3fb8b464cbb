// The document's rendering entry, kept beside the page run it drives.

#include "pdf/content/vn_pd_contents.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"

// Renders one page to ExportDev; it does nothing when GetPage finds no page for PageNum or when no
// device is given.
void TvnPDDocument::DisplayPage(TvnPDExportDevice* ExportDev, int32_t PageNum, double hDPI, double vDPI,
                                int32_t Rotate, bool UseMediaBox, bool Crop, bool Printing, bool RenderAnnots) {
  TvnPDPage* page = GetPage(PageNum);
  if (!page || !ExportDev) return;
  // The guard's destructor runs after ::DisplayPage returns or throws, so the page's resources are
  // freed on either exit unless GetInheritedProp() is set.
  struct TRelease {
    TvnPDPage* P;
    ~TRelease() {
      if (!P->GetInheritedProp()) P->FreeResources();
    }
  } release{page};
  ::DisplayPage(*page, ExportDev, hDPI, vDPI, Rotate, UseMediaBox);
}

void TvnPDDocument::DisplayPages(TvnPDExportDevice* ExportDev, int32_t FirstPage, int32_t LastPage, double hDPI,
                                 double vDPI, int32_t Rotate, bool UseMediaBox, bool Crop, bool Printing,
                                 bool RenderAnnots) {
  // Both ends are included, so FirstPage 3 and LastPage 5 draw three pages; FirstPage above
  // LastPage draws none, and a page number GetPage cannot resolve is skipped alone.
  for (int32_t n = FirstPage; n <= LastPage; ++n)
    DisplayPage(ExportDev, n, hDPI, vDPI, Rotate, UseMediaBox, Crop, Printing, RenderAnnots);
}
