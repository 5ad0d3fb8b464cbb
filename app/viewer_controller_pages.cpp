// The viewer's page commands that reshape pages: crop, clip, borders,
// split, rotate and flip, and the requests for the page-operations thread.
// The others are in viewer_controller_io.cpp.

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
#include "app/main_form_internal.h"
#include "app/page_viewer.h"
#include "app/viewer_controller_internal.h"
#include "app/page_image_ops.h"
#include "app/user_prompts.h"
#include "engine/cbz.h"
#include "engine/image_ops.h"
#include "engine/thread_do_operations.h"
#include "foundation/files.h"
#include "foundation/ui_strings.h"

namespace {

int32_t TickCount() { return int32_t(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff); }

// Removes a work folder with its contents when the scope ends.
class TWorkFolder {
 public:
  explicit TWorkFolder(const QString& Path) : FPath(Path) {
    QDir(FPath).removeRecursively();
    if (!QDir().mkpath(FPath)) throw PageError(QStringLiteral("Cannot create the folder ") + FPath);
  }
  ~TWorkFolder() { QDir(FPath).removeRecursively(); }
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;
  const QString& Path() const { return FPath; }

 private:
  QString FPath;
};

void ClampCropPolygon(TCropPolygon& Corners, const QImage& Bitmap) {
  // The corners are edges, so the right and bottom limits are the width and
  // the height themselves: a selection up to the page's edge keeps its last
  // column and row.
  const double w = Bitmap.width();
  const double h = Bitmap.height();
  Corners[0].setX(std::max(Corners[0].x(), 0.0));
  Corners[0].setY(std::max(Corners[0].y(), 0.0));
  Corners[1].setX(std::min(Corners[1].x(), w));
  Corners[1].setY(std::max(Corners[1].y(), 0.0));
  Corners[2].setX(std::min(Corners[2].x(), w));
  Corners[2].setY(std::min(Corners[2].y(), h));
  Corners[3].setX(std::max(Corners[3].x(), 0.0));
  Corners[3].setY(std::min(Corners[3].y(), h));
}

// ---------------------------------------------------------------------------
// Crop, clip, borders, split.

void ActionCropExecute(TPageEdit& E) {
  const int p = E.Grid->Position();
  if (!E.HasPage(p) || !E.Page->HasCropSelection()) return;
  TOwnWrites scope(E.Host);
  TCropPolygon corners = E.Page->CropSelection();
  ClampCropPolygon(corners, E.Page->Bitmap());
  const QImage cropped = CropToPolygon(E.Page->Bitmap(), corners);
  E.Book()->Edits().SetImage(p, cropped);
  E.ShowPage(p);
  E.Grid->viewport()->update();
}

void ActionCropAllExecute(TPageEdit& E) {
  const int p = E.Grid->Position();
  if (!E.HasPage(p) || !E.Page->HasCropSelection()) return;
  TOwnWrites scope(E.Host);
  TCbz& book = *E.Book();
  if (E.Host.FreeSpaceTemp() < 2 * FileSizeOf(book.ZipFilename()) && E.Prompts)
    E.Prompts->ShowInfo(E.Window, QStringLiteral("Not available space in Temp folder to perform this operation."));

  TWorkFolder work(FilenameWithoutExt(MakeTempBookName(book.TempFolder())));
  TCropPolygon corners = E.Page->CropSelection();
  ClampCropPolygon(corners, E.Page->Bitmap());
  const int32_t id = TickCount();
  // The cropped book takes the book's place as every page edit's does: it
  // enters the book's folder before the book goes to the trash, so a move
  // that fails leaves the book as it was.
  const QString name = book.Edits().RewriteWith([&](TCbz& target) {
    const int n = book.ImageCount();
    for (int i = 0; i < n; ++i) {
      std::optional<QImage> page = book.GetImage(i);
      if (page && !page->isNull()) {
        const QString bmp = work.Path() + QLatin1Char('/') + QString::number(i) + QStringLiteral(".bmp");
        QFile out(bmp);
        if (!out.open(QIODevice::WriteOnly) || out.write(BitmapBytes(CropToPolygon(*page, corners))) < 0)
          throw PageError(QStringLiteral("Cannot write ") + bmp);
        out.close();
        target.AddFile(bmp);
      }
      E.Host.ViewerProgress(&book, id, i, n - 1, QStringLiteral("Cropping images ..."));
    }
    E.Host.ViewerProgress(&book, id, 0, 0, QString());
  });
  E.Host.CurrentBookRenamed(QFileInfo(name).fileName());
  E.ShowEdited(p);
}

void ActionClipExecute(TPageEdit& E) {
  const int p = E.Grid->Position();
  if (!E.HasPage(p) || !E.Page->HasCropSelection()) return;
  TOwnWrites scope(E.Host);
  const TCropPolygon corners = E.Page->CropSelection();
  std::optional<QImage> page = E.Book()->GetImage(p);
  if (!page || page->isNull()) return;
  const int x0 = int(std::lround(corners[0].x()));
  const int x1 = int(std::lround(corners[1].x()));
  if (!(x0 > 0 && x1 < page->width())) throw PageError(SClipOutside);
  E.Book()->Edits().SetImage(p, ClipBand(*page, x0, x1));
  E.Grid->viewport()->update();
  E.PostRefreshPage();
}

void ActionRemoveBordersExecute(TPageEdit& E) {
  const int p = E.Grid->Position();
  if (!E.HasPage(p) || !E.Page->HasBitmap()) return;
  TOwnWrites scope(E.Host);
  QImage image = E.Page->Bitmap();
  CropBorders(image, 10);
  E.Book()->Edits().SetImage(p, image);
  E.ShowPage(p);
  E.Grid->viewport()->update();
}

void ActionSplitPageExecute(TPageEdit& E) {
  const int p = E.Grid->Position();
  if (!E.HasPage(p)) return;
  TOwnWrites scope(E.Host);
  std::optional<QImage> page = E.Book()->GetImage(p);
  if (!page || page->width() < 2) return;
  const auto [left, right] = SplitImage(*page);
  {
    // One action, one undo step: the page becomes its left half and the
    // right half follows it. Undoing drops the right half and gives the
    // page its old content back, so the book returns exactly as it was.
    TUndoGroup group(E.Book()->Edits().UndoLog());
    E.Book()->Edits().SetImage(p, left);
    E.Book()->Edits().Insert(std::vector<QByteArray>{BitmapBytes(right)}, p + 1, nullptr);
  }
  E.ShowEdited(p);
}

// The whole book goes to the page-operations thread.
void QueueBook(TPageEdit& E, TImgOperation Operation) {
  if (E.Prompts && E.Viewer.BookOpen() && E.Host.FreeSpaceTemp() < 2 * FileSizeOf(E.Book()->ZipFilename()))
    E.Prompts->ShowInfo(E.Window, QStringLiteral("Not available space in Temp folder to perform this operation."));
  if (!E.Host.QueueCurrentBook(TImgOperations{Operation})) return;
  if (E.Prompts) E.Prompts->ShowInfo(E.Window, QStringLiteral("File has been added to conversion queue."));
}

// ---------------------------------------------------------------------------
// Rotate and flip the selection.

// Rotates or flips the selected pages, then shows the current page again.
template <typename TEdit>
void EditSelection(TPageEdit& E, TEdit Edit) {
  const int p = E.Grid->Position();
  const std::vector<int32_t> sel = E.Selection();
  if (!E.HasPage(p) || sel.empty()) return;
  TOwnWrites scope(E.Host);
  Edit(E.Book()->Edits(), sel, E.Progress());
  E.Grid->SetPosition(p);
  E.ShowPage(p);
  E.Grid->viewport()->update();
}

}  // namespace

void AddPageShapeCommands(TPageEdit& E, TViewerController::TCommands& c) {
  c.insert(QStringLiteral("ActionCrop"), [&E] { ActionCropExecute(E); });
  c.insert(QStringLiteral("ActionCropAll"), [&E] { ActionCropAllExecute(E); });
  c.insert(QStringLiteral("ActionClip"), [&E] { ActionClipExecute(E); });
  c.insert(QStringLiteral("ActionRemoveBorders"), [&E] { ActionRemoveBordersExecute(E); });
  c.insert(QStringLiteral("ActionRemoveAllBorders"), [&E] { QueueBook(E, opCropBorders); });
  c.insert(QStringLiteral("ActionSplitPage"), [&E] { ActionSplitPageExecute(E); });
  c.insert(QStringLiteral("ActionSplitAllPages"), [&E] { QueueBook(E, opSplit); });
  c.insert(QStringLiteral("ActionRotateLeft"), [&E] {
    EditSelection(E, [](TPageEdits& Edits, const auto& Sel, const auto& Progress) {
      Edits.Rotate(Sel, 90, Progress);
    });
  });
  c.insert(QStringLiteral("ActionRotateRight"), [&E] {
    EditSelection(E, [](TPageEdits& Edits, const auto& Sel, const auto& Progress) {
      Edits.Rotate(Sel, -90, Progress);
    });
  });
  c.insert(QStringLiteral("ActionHorizflip"), [&E] {
    EditSelection(E, [](TPageEdits& Edits, const auto& Sel, const auto& Progress) {
      Edits.HorizontalFlip(Sel, Progress);
    });
  });
  c.insert(QStringLiteral("ActionVertflip"), [&E] {
    EditSelection(E, [](TPageEdits& Edits, const auto& Sel, const auto& Progress) {
      Edits.VerticalFlip(Sel, Progress);
    });
  });
}
