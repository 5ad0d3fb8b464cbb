// The main window's page actions that reshape pages: crop, clip, borders,
// split, rotate and flip, and the requests for the page-operations thread.
// The others are in main_form_page_io.cpp.

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "app/draw_grid.h"
#include "app/image_filters_dialog.h"
#include "app/main_form.h"
#include "app/main_form_internal.h"
#include "app/page_actions_support.h"
#include "app/page_image_ops.h"
#include "app/user_prompts.h"
#include "engine/cbz.h"
#include "engine/image_ops.h"
#include "engine/thread_do_operations.h"
#include "foundation/files.h"
#include "foundation/ui_strings.h"

namespace {
using page_actions::Error;
using page_actions::HasPage;
using page_actions::ProgressOf;
using page_actions::ShowEditedPage;

// Masked to 31 bits so the value stays a non-negative int32; it serves as the id of one run of
// progress reports.
int32_t TickCount() { return int32_t(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff); }

// Removes a work folder with its contents when the scope ends.
class TWorkFolder {
 public:
  // Anything already at the path is removed first so old files never mix in; when creation fails
  // the constructor throws and the destructor never runs.
  explicit TWorkFolder(const QString& Path) : FPath(Path) {
    QDir(FPath).removeRecursively();
    if (!QDir().mkpath(FPath)) throw Error(QStringLiteral("Cannot create the folder ") + FPath);
  }
  ~TWorkFolder() { QDir(FPath).removeRecursively(); }
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;
  const QString& Path() const { return FPath; }

 private:
  QString FPath;
};
}  // namespace

// ---------------------------------------------------------------------------
// Helpers.

void TMainForm::ClampCropPolygon(TCropPolygon& Corners, const QImage& Bitmap) const {
  // The corners are edges, so the right and bottom limits are the width and
  // the height themselves: a selection up to the page's edge keeps its last
  // column and row.
  const double w = Bitmap.width();
  const double h = Bitmap.height();
  // Example on an 800 × 600 page: corner 1 at (812, -4) becomes (800, 0); corners 0 and 3 are held
  // to the left edge, 1 and 2 to the right, 0 and 1 to the top, 2 and 3 to the bottom.
  Corners[0].setX(std::max(Corners[0].x(), 0.0));
  Corners[0].setY(std::max(Corners[0].y(), 0.0));
  Corners[1].setX(std::min(Corners[1].x(), w));
  Corners[1].setY(std::max(Corners[1].y(), 0.0));
  Corners[2].setX(std::min(Corners[2].x(), w));
  Corners[2].setY(std::min(Corners[2].y(), h));
  Corners[3].setX(std::max(Corners[3].x(), 0.0));
  Corners[3].setY(std::min(Corners[3].y(), h));
}

QString TMainForm::SelectedBookPath() const {
  QTreeWidgetItem* node = TreeView1->currentItem();
  // Empty when the tree has no current node.
  return node ? NodePath(node) : QString();
}


// ---------------------------------------------------------------------------
// Crop, clip, borders, split.

void TMainForm::ActionCropExecute() {
  const int p = DrawGrid1->Position();
  // Nothing happens without a page at the grid position and a crop selection in the viewer.
  if (!HasPage(zf.get(), p) || !ImageEnView1->HasCropSelection()) return;
  TFileWriteScope scope(this);
  TCropPolygon corners = ImageEnView1->CropSelection();
  ClampCropPolygon(corners, ImageEnView1->Bitmap());
  // The crop is cut from the bitmap shown in the viewer, then stored as an edit of page p.
  const QImage cropped = CropToPolygon(ImageEnView1->Bitmap(), corners);
  zf->Edits().SetImage(p, cropped);
  ShowPage(p);
  DrawGrid1->viewport()->update();
}

void TMainForm::ActionCropAllExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p) || !ImageEnView1->HasCropSelection()) return;
  TFileWriteScope scope(this);
  const QString bookFile = zf->ZipFilename();
  // The free-space check only warns; the crop goes on after the message. The space wanted is twice
  // the book's size.
  if (FreeSpaceTemp() < 2 * FileSizeOf(bookFile) && FPrompts)
    FPrompts->ShowInfo(this, QStringLiteral("Not available space in Temp folder to perform this operation."));

  // The work folder for the page files is named after a temp book name without its extension; the
  // output book gets its own name.
  TWorkFolder work(FilenameWithoutExt(MakeTempBookName(FTempPath)));
  const QString tempBook = MakeTempBookName(FTempPath);
  TCbz target(FLog, FTempPath, -1, -1, nullptr);
  // The output book is opened for writing, with a digit count taken from the source book's file
  // count.
  target.Open(tempBook, zmWrite, nullptr, DigitCount(zf->Zip().FileCount()));
  try {
    TCropPolygon corners = ImageEnView1->CropSelection();
    ClampCropPolygon(corners, ImageEnView1->Bitmap());
    const int32_t id = TickCount();
    const int n = zf->ImageCount();
    for (int i = 0; i < n; ++i) {
      std::optional<QImage> page = zf->GetImage(i);
      // Pages that cannot be read are left out of the new book, but the progress still counts
      // them.
      if (page && !page->isNull()) {
        // Every page is cropped with the same clamped corners, written as a bitmap named by its
        // index (page 7 becomes "7.bmp") and added to the book.
        const QString bmp = work.Path() + QLatin1Char('/') + QString::number(i) + QStringLiteral(".bmp");
        QFile out(bmp);
        if (!out.open(QIODevice::WriteOnly) || out.write(BitmapBytes(CropToPolygon(*page, corners))) < 0)
          throw Error(QStringLiteral("Cannot write ") + bmp);
        out.close();
        target.AddFile(bmp);
      }
      // Progress runs from 0 to n - 1 under one id; a final call with zero counts and no text
      // follows the loop.
      WorkerProgress(zf.get(), id, i, n - 1, QStringLiteral("Cropping images ..."));
    }
    WorkerProgress(zf.get(), id, 0, 0, QString());
    target.Close();
  } catch (...) {
    target.Close();
    QFile::remove(tempBook);
    throw;
  }
  // The original is closed before it is moved to the trash; only after that does the new book take
  // its name.
  zf->Close();
  // If the trash refuses the original, the new book is deleted and the tree refreshed so the
  // original is shown again.
  if (!SendToRecycleBin(bookFile)) {
    QFile::remove(tempBook);
    TreeView1Change();
    throw Error(QStringLiteral("Cannot move ") + bookFile + QStringLiteral(" to the trash"));
  }
  MoveFileNoReplace(tempBook, bookFile);
  TreeView1Change();
}

void TMainForm::ActionClipExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p) || !ImageEnView1->HasCropSelection()) return;
  TFileWriteScope scope(this);
  const TCropPolygon corners = ImageEnView1->CropSelection();
  std::optional<QImage> page = zf->GetImage(p);
  if (!page || page->isNull()) return;
  const int x0 = int(std::lround(corners[0].x()));
  const int x1 = int(std::lround(corners[1].x()));
  // The band lies between the rounded x of corners 0 and 1, both strictly inside the page: on a
  // 1000-pixel page 40 and 960 pass, while 0 or 1000 throws SClipOutside.
  if (!(x0 > 0 && x1 < page->width())) throw Error(SClipOutside);
  // Unlike crop, clip works on the stored page rather than the viewer's bitmap, and the view is
  // refreshed through a posted request.
  zf->Edits().SetImage(p, ClipBand(*page, x0, x1));
  DrawGrid1->viewport()->update();
  PostRefreshPage();
}

void TMainForm::ActionRemoveBordersExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p) || !ImageEnView1->HasBitmap()) return;
  TFileWriteScope scope(this);
  QImage image = ImageEnView1->Bitmap();
  CropBorders(image, 10);
  zf->Edits().SetImage(p, image);
  ShowPage(p);
  DrawGrid1->viewport()->update();
}

void TMainForm::ActionSplitPageExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p)) return;
  TFileWriteScope scope(this);
  std::optional<QImage> page = zf->GetImage(p);
  // A page under 2 pixels wide is left alone, since one of its halves would be empty.
  if (!page || page->width() < 2) return;
  const auto [left, right] = SplitImage(*page);
  {
    // One action, one undo step: the page becomes its left half and the
    // right half follows it. Undoing drops the right half and gives the
    // page its old content back, so the book returns exactly as it was.
    TUndoGroup group(zf->Edits().UndoLog());
    zf->Edits().SetImage(p, left);
    zf->Edits().Insert(std::vector<QByteArray>{BitmapBytes(right)}, p + 1, nullptr);
  }
  ShowEditedPage(this, DrawGrid1, *zf, p);
}

void TMainForm::ActionSplitAllPagesExecute() {
  if (FPrompts && zf && zf->Zip().Mode() != zmClosed && FreeSpaceTemp() < 2 * FileSizeOf(zf->ZipFilename()))
    FPrompts->ShowInfo(this, QStringLiteral("Not available space in Temp folder to perform this operation."));
  QTreeWidgetItem* node = TreeView1->currentItem();
  // Missing nodes and nodes with children are skipped: only a childless node goes to the queue.
  if (!node || node->childCount() > 0 || !OperationsList()) return;
  OperationsList()->Add({NodePath(node), TImgOperations{opSplit}});
  // The current node moves to the parent first, so the node being deleted is not the current one.
  if (node->parent()) TreeView1->setCurrentItem(node->parent());
  delete node;
  if (FPrompts) FPrompts->ShowInfo(this, QStringLiteral("File has been added to conversion queue."));
}

void TMainForm::ActionRemoveBordersAllExecute() {
  if (FPrompts && zf && zf->Zip().Mode() != zmClosed && FreeSpaceTemp() < 2 * FileSizeOf(zf->ZipFilename()))
    FPrompts->ShowInfo(this, QStringLiteral("Not available space in Temp folder to perform this operation."));
  QTreeWidgetItem* node = TreeView1->currentItem();
  if (!node || node->childCount() > 0 || !OperationsList()) return;
  OperationsList()->Add({NodePath(node), TImgOperations{opCropBorders}});
  if (node->parent()) TreeView1->setCurrentItem(node->parent());
  // As with splitting, the queued book's node is removed from the tree once it is in the
  // operations list.
  delete node;
  if (FPrompts) FPrompts->ShowInfo(this, QStringLiteral("File has been added to conversion queue."));
}

// ---------------------------------------------------------------------------
// Rotate and flip the selection.

void TMainForm::ActionRotateLeftExecute() {
  const std::vector<int32_t> sel = SelectedIndexes();
  if (!HasPage(zf.get(), DrawGrid1->Position()) || sel.empty()) return;
  TFileWriteScope scope(this);
  // Left passes 90 and right passes -90 for every selected page; the grid's current page is then
  // shown again.
  zf->Edits().Rotate(sel, 90, ProgressOf(this));
  ShowPage(DrawGrid1->Position());
  DrawGrid1->viewport()->update();
}

void TMainForm::ActionRotateRightExecute() {
  const std::vector<int32_t> sel = SelectedIndexes();
  if (!HasPage(zf.get(), DrawGrid1->Position()) || sel.empty()) return;
  TFileWriteScope scope(this);
  zf->Edits().Rotate(sel, -90, ProgressOf(this));
  ShowPage(DrawGrid1->Position());
  DrawGrid1->viewport()->update();
}

void TMainForm::ActionHorizflipExecute() {
  const int p = DrawGrid1->Position();
  const std::vector<int32_t> sel = SelectedIndexes();
  if (!HasPage(zf.get(), p) || sel.empty()) return;
  TFileWriteScope scope(this);
  zf->Edits().HorizontalFlip(sel, ProgressOf(this));
  // The grid is set back to the page it was on before the flip, then that page is shown.
  DrawGrid1->SetPosition(p);
  ShowPage(p);
  DrawGrid1->viewport()->update();
}

void TMainForm::ActionVertflipExecute() {
  const int p = DrawGrid1->Position();
  const std::vector<int32_t> sel = SelectedIndexes();
  if (!HasPage(zf.get(), p) || sel.empty()) return;
  TFileWriteScope scope(this);
  zf->Edits().VerticalFlip(sel, ProgressOf(this));
  DrawGrid1->SetPosition(p);
  ShowPage(p);
  DrawGrid1->viewport()->update();
}
