// The window's panel sizes, kept in the settings file.
#include "app/panel_sizes.h"

#include <QSplitter>
#include <QWidget>

#include "app/main_form_internal.h"
#include "app/main_form_parts.h"
#include "app/report_view.h"
#include "foundation/app_folders.h"
#include "foundation/config.h"
#include "foundation/ini_file.h"

namespace {
constexpr int kTreeViewWidth = 358;
constexpr int kMinReportHeight = 40;
constexpr int kMinPageViewHeight = 120;  // the page view never shrinks below this for the results
const QString kTreeViewWidthKey = QStringLiteral("TreeViewWidth");
const QString kReportHeightKey = QStringLiteral("ReportHeight");
}  // namespace

void TPanelSizes::Read(int WindowWidth) {
  TIniFile iniFile(IniFilePath());
  const QString section = TConfig::GetPositionString();
  FTreeViewWidth = qMax(0, iniFile.ReadInteger(section, kTreeViewWidthKey, kTreeViewWidth));
  FReportHeight = qMax(kMinReportHeight, iniFile.ReadInteger(section, kReportHeightKey, kReportHeight));
  FParts->Splitter1->setSizes({FTreeViewWidth, qMax(200, WindowWidth - FTreeViewWidth)});
}

void TPanelSizes::Write() {
  TIniFile iniFile(IniFilePath());
  const QString section = TConfig::GetPositionString();
  iniFile.WriteInteger(section, kTreeViewWidthKey, FParts->pnlTreeView->width());
  NoteReportHeight();
  iniFile.WriteInteger(section, kReportHeightKey, FReportHeight);
}

void TPanelSizes::Restore() {
  const int total = FParts->Splitter1->width() - FParts->Splitter1->handleWidth();
  if (total > 0) {
    const int tree = qBound(0, FTreeViewWidth, qMax(0, total - 200));
    FParts->Splitter1->setSizes({tree, total - tree});
  }
  PlaceReport();
}

void TPanelSizes::PlaceReport() {
  if (!FParts->SplitterReport || FParts->pnlReport->isHidden()) return;
  const int total = FParts->SplitterReport->height() - FParts->SplitterReport->handleWidth();
  if (total <= 0) return;
  // The page keeps the room: the results never take it below its minimum.
  const int most = qMax(0, total - kMinPageViewHeight);
  const int height = qBound(qMin(kMinReportHeight, most), FReportHeight, most);
  FParts->SplitterReport->setSizes({total - height, height});
}

void TPanelSizes::NoteReportHeight() {
  if (!FParts->pnlReport->isHidden()) FReportHeight = FParts->pnlReport->height();
}
