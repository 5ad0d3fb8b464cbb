// The main window's page actions: edits of the viewer book's pages (crop,
// clip, borders, split, rotate, flip, import, export, move, delete, join,
// filters, undo), the export of selected pages to a new book and the
// requests for the page-operations thread.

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
#include "app/page_image_ops.h"
#include "app/user_prompts.h"
#include "engine/cbz.h"
#include "engine/image_ops.h"
#include "engine/thread_do_operations.h"
#include "foundation/files.h"
#include "foundation/ui_strings.h"

namespace {
const QString kPictureFilter = QStringLiteral(
    "Images|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.webp|All files|*");

int32_t TickCount() { return int32_t(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff); }

std::runtime_error Error(const QString& Message) { return std::runtime_error(Message.toStdString()); }

// Removes a work folder with its contents when the scope ends.
class TWorkFolder {
 public:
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
  return node ? NodePath(node) : QString();
}

namespace {
bool HasPage(TCbz* Book, int P) { return Book && Book->Mode() != zmClosed && P >= 0 && P < Book->ImageCount(); }

// After an edit that may have changed the number of pages: the grid takes
// the book's page count, page P (kept inside the book) becomes its position
// and its one selected stamp, and the view and the page label show it, so
// the three always agree.
void ShowEditedPage(TMainForm* Form, TCbz& Book, int P) {
  TDrawGrid* grid = Form->DrawGrid1;
  grid->SetMax(Book.ImageCount());
  P = std::clamp(P, 0, std::max(0, Book.ImageCount() - 1));
  grid->SetPosition(P);
  grid->ClearSelection();
  grid->SetSelected(P, true);
  grid->viewport()->update();
  Form->ShowPage(P);
  Form->UpdateActionStates();
}
}  // namespace

namespace {
// The window's progress handler as an engine callback.
TProgressEvent ProgressOf(TMainForm* Form) {
  return [Form](QObject* Sender, int32_t ID, int32_t Pos, int32_t Max, const QString& Msg) {
    Form->WorkerProgress(Sender, ID, Pos, Max, Msg);
  };
}
}  // namespace

// ---------------------------------------------------------------------------
// Crop, clip, borders, split.

void TMainForm::ActionCropExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p) || !ImageEnView1->HasCropSelection()) return;
  TFileWriteScope scope(this);
  TCropPolygon corners = ImageEnView1->CropSelection();
  ClampCropPolygon(corners, ImageEnView1->Bitmap());
  const QImage cropped = CropToPolygon(ImageEnView1->Bitmap(), corners);
  zf->SetImage(p, cropped);
  ShowPage(p);
  DrawGrid1->viewport()->update();
}

void TMainForm::ActionCropAllExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p) || !ImageEnView1->HasCropSelection()) return;
  TFileWriteScope scope(this);
  const QString bookFile = zf->ZipFilename();
  if (FreeSpaceTemp() < 2 * FileSizeOf(bookFile) && FPrompts)
    FPrompts->ShowInfo(this, QStringLiteral("Not available space in Temp folder to perform this operation."));

  TWorkFolder work(FilenameWithoutExt(zf->cbzGetTempFileName(FTempPath)));
  const QString tempBook = zf->cbzGetTempFileName(FTempPath);
  TCbz target(FLog, FTempPath, -1, -1, nullptr);
  target.Open(tempBook, zmWrite, nullptr, DigitCount(zf->FileCount()));
  try {
    TCropPolygon corners = ImageEnView1->CropSelection();
    ClampCropPolygon(corners, ImageEnView1->Bitmap());
    const int32_t id = TickCount();
    const int n = zf->ImageCount();
    for (int i = 0; i < n; ++i) {
      std::optional<QImage> page = zf->GetImage(i);
      if (page && !page->isNull()) {
        const QString bmp = work.Path() + QLatin1Char('/') + QString::number(i) + QStringLiteral(".bmp");
        QFile out(bmp);
        if (!out.open(QIODevice::WriteOnly) || out.write(BitmapBytes(CropToPolygon(*page, corners))) < 0)
          throw Error(QStringLiteral("Cannot write ") + bmp);
        out.close();
        target.AddFile(bmp);
      }
      WorkerProgress(zf.get(), id, i, n - 1, QStringLiteral("Cropping images ..."));
    }
    WorkerProgress(zf.get(), id, 0, 0, QString());
    target.Close();
  } catch (...) {
    target.Close();
    QFile::remove(tempBook);
    throw;
  }
  zf->Close();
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
  if (!(x0 > 0 && x1 < page->width())) throw Error(SClipOutside);
  zf->SetImage(p, ClipBand(*page, x0, x1));
  DrawGrid1->viewport()->update();
  PostRefreshPage();
}

void TMainForm::ActionRemoveBordersExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p) || !ImageEnView1->HasBitmap()) return;
  TFileWriteScope scope(this);
  QImage image = ImageEnView1->Bitmap();
  CropBorders(image, 10);
  zf->SetImage(p, image);
  ShowPage(p);
  DrawGrid1->viewport()->update();
}

void TMainForm::ActionSplitPageExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p)) return;
  TFileWriteScope scope(this);
  std::optional<QImage> page = zf->GetImage(p);
  if (!page || page->width() < 2) return;
  const auto [left, right] = SplitImage(*page);
  {
    // One action, one undo step: the page becomes its left half and the
    // right half follows it. Undoing drops the right half and gives the
    // page its old content back, so the book returns exactly as it was.
    TUndoGroup group(*zf);
    zf->SetImage(p, left);
    zf->Insert(std::vector<QByteArray>{BitmapBytes(right)}, p + 1, nullptr);
  }
  ShowEditedPage(this, *zf, p);
}

void TMainForm::ActionSplitAllPagesExecute() {
  if (FPrompts && zf && zf->Mode() != zmClosed && FreeSpaceTemp() < 2 * FileSizeOf(zf->ZipFilename()))
    FPrompts->ShowInfo(this, QStringLiteral("Not available space in Temp folder to perform this operation."));
  QTreeWidgetItem* node = TreeView1->currentItem();
  if (!node || node->childCount() > 0 || !OperationsList()) return;
  OperationsList()->Add({NodePath(node), TImgOperations{opSplit}});
  if (node->parent()) TreeView1->setCurrentItem(node->parent());
  delete node;
  if (FPrompts) FPrompts->ShowInfo(this, QStringLiteral("File has been added to conversion queue."));
}

void TMainForm::ActionRemoveBordersAllExecute() {
  if (FPrompts && zf && zf->Mode() != zmClosed && FreeSpaceTemp() < 2 * FileSizeOf(zf->ZipFilename()))
    FPrompts->ShowInfo(this, QStringLiteral("Not available space in Temp folder to perform this operation."));
  QTreeWidgetItem* node = TreeView1->currentItem();
  if (!node || node->childCount() > 0 || !OperationsList()) return;
  OperationsList()->Add({NodePath(node), TImgOperations{opCropBorders}});
  if (node->parent()) TreeView1->setCurrentItem(node->parent());
  delete node;
  if (FPrompts) FPrompts->ShowInfo(this, QStringLiteral("File has been added to conversion queue."));
}

// ---------------------------------------------------------------------------
// Rotate and flip the selection.

void TMainForm::ActionRotateLeftExecute() {
  const std::vector<int32_t> sel = SelectedIndexes();
  if (!HasPage(zf.get(), DrawGrid1->Position()) || sel.empty()) return;
  TFileWriteScope scope(this);
  zf->Rotate(sel, 90, ProgressOf(this));
  ShowPage(DrawGrid1->Position());
  DrawGrid1->viewport()->update();
}

void TMainForm::ActionRotateRightExecute() {
  const std::vector<int32_t> sel = SelectedIndexes();
  if (!HasPage(zf.get(), DrawGrid1->Position()) || sel.empty()) return;
  TFileWriteScope scope(this);
  zf->Rotate(sel, -90, ProgressOf(this));
  ShowPage(DrawGrid1->Position());
  DrawGrid1->viewport()->update();
}

void TMainForm::ActionHorizflipExecute() {
  const int p = DrawGrid1->Position();
  const std::vector<int32_t> sel = SelectedIndexes();
  if (!HasPage(zf.get(), p) || sel.empty()) return;
  TFileWriteScope scope(this);
  zf->HorizontalFlip(sel, ProgressOf(this));
  DrawGrid1->SetPosition(p);
  ShowPage(p);
  DrawGrid1->viewport()->update();
}

void TMainForm::ActionVertflipExecute() {
  const int p = DrawGrid1->Position();
  const std::vector<int32_t> sel = SelectedIndexes();
  if (!HasPage(zf.get(), p) || sel.empty()) return;
  TFileWriteScope scope(this);
  zf->VerticalFlip(sel, ProgressOf(this));
  DrawGrid1->SetPosition(p);
  ShowPage(p);
  DrawGrid1->viewport()->update();
}

// ---------------------------------------------------------------------------
// Import and export.

static void ImportImages(TMainForm* Form, IUserPrompts* Prompts, TCbz* Book, TDrawGrid* Grid, int Offset,
                         const TProgressEvent& Progress) {
  const int p = Grid->Position();
  if (!Book || Book->Mode() == zmClosed || p < 0 || !Prompts) return;
  const QStringList files = Prompts->OpenFileNames(Form, kPictureFilter);
  if (files.isEmpty()) return;
  for (const QString& f : files)
    if (!QFileInfo(f).isFile()) throw std::runtime_error(("File not found : " + f).toStdString());
  Book->Insert(files, p + Offset, Progress);
  Grid->SetMax(Book->FileCount());
  Grid->SetPosition(std::min(p, Grid->Max() - 1));
  Grid->viewport()->update();
}

void TMainForm::ActionImportAboveExecute() {
  TFileWriteScope scope(this);
  ImportImages(this, FPrompts, zf.get(), DrawGrid1, 0, ProgressOf(this));
  UpdateActionStates();
}

void TMainForm::ActionImportBelowExecute() {
  TFileWriteScope scope(this);
  ImportImages(this, FPrompts, zf.get(), DrawGrid1, 1, ProgressOf(this));
  UpdateActionStates();
}

void TMainForm::ActionExportExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p) || !FPrompts) return;
  TFileWriteScope scope(this);
  QString folder;
  if (!FPrompts->SelectFolder(this, QStringLiteral("Choose folder..."), folder)) return;
  // The entry under its own name, folders included, each part kept inside
  // the chosen folder.
  QString target = folder;
  const QStringList parts = zf->GetFileName(p).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return;
  for (const QString& part : parts) target = SafeChildPath(target, part);
  if (QFileInfo::exists(target)) {
    FPrompts->ShowInfo(this, SCannotOverwrite);
    return;
  }
  const QByteArray data = zf->GetStream(p);
  QDir().mkpath(QFileInfo(target).absolutePath());
  QFile out(target);
  // NewOnly: never replaces a file that appeared since the check.
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw Error(SCannotOverwrite);
  if (out.write(data) != data.size() || !out.flush()) {
    out.close();
    QFile::remove(target);
    throw Error(QStringLiteral("Cannot write ") + target);
  }
}

// ---------------------------------------------------------------------------
// Move and delete.

void TMainForm::ActionMoveUpExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p) || p < 1) return;
  TFileWriteScope scope(this);
  zf->Invert(p, p - 1, ProgressOf(this));
  DrawGrid1->SetPosition(p - 1);
  DrawGrid1->viewport()->update();
  ShowPage(p - 1);
}

void TMainForm::ActionMoveDownExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p) || p + 1 >= zf->ImageCount()) return;
  TFileWriteScope scope(this);
  zf->Invert(p, p + 1, ProgressOf(this));
  DrawGrid1->SetPosition(p + 1);
  DrawGrid1->viewport()->update();
  ShowPage(p + 1);
}

// The page's stored bytes go to the new place as they are: a WebP page is
// not decoded and encoded again.
static void MovePage(TCbz& Book, TDrawGrid* Grid, bool ToTop, const TProgressEvent& Progress) {
  const int p = Grid->Position();
  const QByteArray stored = Book.GetStream(p);
  TUndoGroup group(Book);  // the move is one undo step
  Book.Delete(std::vector<int32_t>{p}, Progress);
  // The bottom is after the last page: entries that are not pages (the
  // metadata) stay behind the pages, where readers and the grid expect them.
  const int at = ToTop ? 0 : Book.ImageCount();
  Book.Insert(std::vector<QByteArray>{stored}, at, nullptr);
  Grid->SetMax(Book.ImageCount());
  Grid->SetPosition(ToTop ? 0 : std::min(at, Grid->Max() - 1));
  Grid->viewport()->update();
}

void TMainForm::ActionMoveToTopExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p) || p < 1) return;
  TFileWriteScope scope(this);
  MovePage(*zf, DrawGrid1, true, ProgressOf(this));
  ShowPage(DrawGrid1->Position());
}

void TMainForm::ActionMoveToBottomExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p) || p + 1 >= zf->ImageCount()) return;
  TFileWriteScope scope(this);
  MovePage(*zf, DrawGrid1, false, ProgressOf(this));
  ShowPage(DrawGrid1->Position());
}

void TMainForm::ActionDeleteExecute() {
  int p = DrawGrid1->Position();
  const std::vector<int32_t> sel = SelectedIndexes();
  if (!HasPage(zf.get(), p) || sel.empty()) return;
  TFileWriteScope scope(this);
  const QString name = zf->Delete(sel, ProgressOf(this));
  if (QTreeWidgetItem* node = TreeView1->currentItem(); node && !name.isEmpty())
    node->setText(0, QFileInfo(name).fileName());
  DrawGrid1->SetMax(zf->ImageCount());
  while (p >= zf->ImageCount() && p > 0) --p;
  DrawGrid1->SetPosition(p);
  DrawGrid1->viewport()->update();
  PostRefreshPage();
}

// ---------------------------------------------------------------------------
// Join two pages, filters.

void TMainForm::ActionJoinExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p)) return;
  const std::vector<int32_t> sel = SelectedIndexes();
  if (sel.size() != 2) throw Error(QStringLiteral("Can only join 2 images."));
  TFileWriteScope scope(this);
  const int a = sel[0];
  const int b = sel[1];
  std::optional<QImage> first = zf->GetImage(a);
  std::optional<QImage> second = zf->GetImage(b);
  if (!first || first->isNull() || !second) throw Error(QStringLiteral("Cannot read the pages to join."));
  QImage joined;
  JoinSideBySide(*first, *second, joined);
  {
    TUndoGroup group(*zf);  // the join is one undo step
    zf->SetImage(a, joined);
    zf->Delete(std::vector<int32_t>{b}, nullptr);
  }
  DrawGrid1->SetMax(zf->ImageCount());
  DrawGrid1->SetPosition(a);
  DrawGrid1->viewport()->update();
  PostRefreshPage();
}

void TMainForm::ActionFiltersExecute() {
  const int p = DrawGrid1->Position();
  if (!HasPage(zf.get(), p) || !ImageEnView1->HasBitmap() || !FPrompts) return;
  TImageFiltersDialog dialog(ImageEnView1->Bitmap(), this);
  const QRect client = rect();
  dialog.resize(client.width() / 2, client.height() - client.height() / 4);
  if (FPrompts->ExecDialog(&dialog) != QDialog::Accepted) return;
  TFileWriteScope scope(this);
  const QImage result = dialog.Result();
  ImageEnView1->SetBitmap(result);
  zf->SetImage(p, result);
  DrawGrid1->viewport()->update();
}

// ---------------------------------------------------------------------------
// Undo.

void TMainForm::ActionUndoExecute() {
  if (!zf || zf->Mode() == zmClosed || !zf->CanUndo()) return;
  TFileWriteScope scope(this);
  const int p = DrawGrid1->Position();
  zf->Undo(ProgressOf(this));
  ShowEditedPage(this, *zf, p);
}

void TMainForm::ActionUndoAllExecute() {
  if (!zf || zf->Mode() == zmClosed) return;
  TFileWriteScope scope(this);
  const int p = DrawGrid1->Position();
  while (zf->CanUndo()) zf->Undo(nullptr);
  // The view shows the page at the grid's position, not the one it showed
  // before the book changed under it.
  ShowEditedPage(this, *zf, p);
}

// ---------------------------------------------------------------------------
// Export the selected pages to a new book.

void TMainForm::ActionExportSelectionExecute() {
  const std::vector<int32_t> sel = SelectedIndexes();
  if (!zf || zf->Mode() == zmClosed || sel.empty() || !FPrompts) return;
  const QString bookPath = SelectedBookPath();
  if (bookPath.isEmpty()) return;
  const QString folder = QFileInfo(bookPath).absolutePath();
  const QString cleaned =
      FilenameWithoutExt(QFileInfo(TCbz::CleanFilename(bookPath, FConfig->CleanFilenames)).fileName());
  QString answer;
  for (int n = 1;; ++n) {
    answer = cleaned + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").cbz");
    if (!QFileInfo::exists(folder + QLatin1Char('/') + answer)) break;
  }
  QString target;
  for (;;) {
    if (!FPrompts->InputQuery(this, SExportToNewBook, SEnterBookName, answer)) return;
    target = SafeChildPath(folder, WithBookExtension(answer.trimmed(), QStringLiteral(".cbz")));
    if (!QFileInfo::exists(target)) break;
    FPrompts->ShowInfo(this, SCannotOverwrite);  // never written over: ask again
  }
  TFileWriteScope scope(this);
  TCbz book(FLog, QString(), -1, -1, nullptr);
  book.Open(target, zmWrite, nullptr, DigitCount(int64_t(sel.size())));
  try {
    book.CopyFrom(*zf, ProgressOf(this), sel);
    book.Close();
  } catch (...) {
    book.Close();
    QFile::remove(target);
    throw;
  }
  WorkerFileDone(target, true);
}

