// The page actions of the main window that bring pages in or take them out
// (import, export), move or delete them, join them, filter them and undo.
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
#include "engine/cbz_book_ops.h"
#include "engine/image_ops.h"
#include "engine/thread_do_operations.h"
#include "foundation/files.h"
#include "foundation/ui_strings.h"

namespace {
using page_actions::Error;
using page_actions::HasPage;
using page_actions::ProgressOf;
using page_actions::ShowEditedPage;

// Label and pattern groups separated by '|', the patterns in a group by ';', for the prompt's
// open-files dialog.
const QString kPictureFilter = QStringLiteral(
    "Images|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.webp|All files|*");
}  // namespace

// ---------------------------------------------------------------------------
// Import and export.

static void ImportImages(TMainForm* Form, IUserPrompts* Prompts, TCbz* Book, TDrawGrid* Grid, int Offset,
                         const TProgressEvent& Progress) {
  // The position is read before the insert so the cursor can be put back on the same row
  // afterwards.
  const int p = Grid->Position();
  // Without a book, with a closed archive, with no current row or with no prompts, nothing is
  // asked and nothing changes.
  if (!Book || Book->Zip().Mode() == zmClosed || p < 0 || !Prompts) return;
  const QStringList files = Prompts->OpenFileNames(Form, kPictureFilter);
  if (files.isEmpty()) return;
  // Every chosen file is checked before any is inserted, so one missing file stops the import with
  // the book unchanged.
  for (const QString& f : files)
    if (!QFileInfo(f).isFile()) throw std::runtime_error(("File not found : " + f).toStdString());
  // Offset 0 inserts before the current page and 1 after it: with p = 3, "above" inserts at 3 and
  // "below" at 4.
  Book->Edits().Insert(files, p + Offset, Progress);
  // The grid's maximum comes from the archive's entry count.
  Grid->SetMax(Book->Zip().FileCount());
  // The cursor stays on row p unless the grid has fewer rows: with Max 5, p = 3 stays 3.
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
  // Offset 1 puts the new pages after the current one.
  ImportImages(this, FPrompts, zf.get(), DrawGrid1, 1, ProgressOf(this));
  UpdateActionStates();
}

void TMainForm::ActionExportExecute() {
  const int p = DrawGrid1->Position();
  // Needs a current page and a way to ask for the folder.
  if (!HasPage(zf.get(), p) || !FPrompts) return;
  TFileWriteScope scope(this);
  QString folder;
  // A cancelled folder choice writes nothing.
  if (!FPrompts->SelectFolder(this, QStringLiteral("Choose folder..."), folder)) return;
  // The entry under its own name, folders included, each part kept inside
  // the chosen folder.
  QString target = folder;
  // An entry "ch1/p01.jpg" gives the parts "ch1" and "p01.jpg", so the target is
  // folder/ch1/p01.jpg; empty parts from doubled or leading slashes are dropped.
  const QStringList parts = zf->Zip().GetFileName(p).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // A name made only of slashes gives no parts, and nothing is written.
  if (parts.isEmpty()) return;
  for (const QString& part : parts) target = SafeChildPath(target, part);
  // An existing file is reported and left as it is.
  if (QFileInfo::exists(target)) {
    FPrompts->ShowInfo(this, SCannotOverwrite);
    return;
  }
  const QByteArray data = zf->GetStream(p);
  // Creates the entry's subfolders, such as folder/ch1, before the file is opened.
  QDir().mkpath(QFileInfo(target).absolutePath());
  QFile out(target);
  // NewOnly: never replaces a file that appeared since the check.
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw Error(SCannotOverwrite);
  // After a short write or a failed flush, the partial file is removed before the error is thrown.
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
  // The first page has nothing above it.
  if (!HasPage(zf.get(), p) || p < 1) return;
  TFileWriteScope scope(this);
  // Exchanges the page with the one above, then the cursor and the view follow the page to p - 1.
  zf->Edits().Invert(p, p - 1, ProgressOf(this));
  DrawGrid1->SetPosition(p - 1);
  DrawGrid1->viewport()->update();
  ShowPage(p - 1);
}

void TMainForm::ActionMoveDownExecute() {
  const int p = DrawGrid1->Position();
  // The last page has nothing below it.
  if (!HasPage(zf.get(), p) || p + 1 >= zf->ImageCount()) return;
  TFileWriteScope scope(this);
  zf->Edits().Invert(p, p + 1, ProgressOf(this));
  DrawGrid1->SetPosition(p + 1);
  DrawGrid1->viewport()->update();
  ShowPage(p + 1);
}

// The page's stored bytes go to the new place as they are: a WebP page is
// not decoded and encoded again.
static void MovePage(TCbz& Book, TDrawGrid* Grid, bool ToTop, const TProgressEvent& Progress) {
  const int p = Grid->Position();
  // The bytes are read before the delete, because afterwards index p names another page.
  const QByteArray stored = Book.GetStream(p);
  TUndoGroup group(Book.Edits().UndoLog());  // the move is one undo step
  Book.Edits().Delete(std::vector<int32_t>{p}, Progress);
  // The bottom is after the last page: entries that are not pages (the
  // metadata) stay behind the pages, where readers and the grid expect them.
  const int at = ToTop ? 0 : Book.ImageCount();
  Book.Edits().Insert(std::vector<QByteArray>{stored}, at, nullptr);
  Grid->SetMax(Book.ImageCount());
  // In that example Max is 10 again, so the cursor goes to min(9, 9) = 9.
  Grid->SetPosition(ToTop ? 0 : std::min(at, Grid->Max() - 1));
  Grid->viewport()->update();
}

void TMainForm::ActionMoveToTopExecute() {
  const int p = DrawGrid1->Position();
  // Page 0 is already at the top.
  if (!HasPage(zf.get(), p) || p < 1) return;
  TFileWriteScope scope(this);
  MovePage(*zf, DrawGrid1, true, ProgressOf(this));
  // Shows the row MovePage left the cursor on.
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
  // Not const: it is pulled back below once the deleted pages are gone.
  int p = DrawGrid1->Position();
  const std::vector<int32_t> sel = SelectedIndexes();
  if (!HasPage(zf.get(), p) || sel.empty()) return;
  TFileWriteScope scope(this);
  // The whole selection is deleted, not only the page under the cursor; a non-empty returned name
  // becomes the current tree node's text.
  const QString name = zf->Edits().Delete(sel, ProgressOf(this));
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
  // Any other selection size, including one, is refused with an error before anything changes.
  if (sel.size() != 2) throw Error(QStringLiteral("Can only join 2 images."));
  TFileWriteScope scope(this);
  // The first selected page receives the joined image and the second is removed.
  const int a = sel[0];
  const int b = sel[1];
  std::optional<QImage> first = zf->GetImage(a);
  std::optional<QImage> second = zf->GetImage(b);
  if (!first || first->isNull() || !second) throw Error(QStringLiteral("Cannot read the pages to join."));
  QImage joined;
  JoinSideBySide(*first, *second, joined);
  {
    // The group ends at the closing brace, so one undo restores both the image and the deleted
    // page.
    TUndoGroup group(zf->Edits().UndoLog());  // the join is one undo step
    zf->Edits().SetImage(a, joined);
    zf->Edits().Delete(std::vector<int32_t>{b}, nullptr);
  }
  DrawGrid1->SetMax(zf->ImageCount());
  DrawGrid1->SetPosition(a);
  DrawGrid1->viewport()->update();
  PostRefreshPage();
}

void TMainForm::ActionFiltersExecute() {
  const int p = DrawGrid1->Position();
  // The dialog works on the bitmap the view shows, so one must be loaded.
  if (!HasPage(zf.get(), p) || !ImageEnView1->HasBitmap() || !FPrompts) return;
  TImageFiltersDialog dialog(ImageEnView1->Bitmap(), this);
  const QRect client = rect();
  // Half the window's width and three quarters of its height: 1200 x 800 gives 600 x 600.
  dialog.resize(client.width() / 2, client.height() - client.height() / 4);
  // A rejected dialog changes neither the view nor the book.
  if (FPrompts->ExecDialog(&dialog) != QDialog::Accepted) return;
  TFileWriteScope scope(this);
  const QImage result = dialog.Result();
  // The view and the book both receive the same filtered image.
  ImageEnView1->SetBitmap(result);
  zf->Edits().SetImage(p, result);
  DrawGrid1->viewport()->update();
}

// ---------------------------------------------------------------------------
// Undo.

void TMainForm::ActionUndoExecute() {
  // Returns without any change when the book is closed or the log is empty.
  if (!zf || zf->Zip().Mode() == zmClosed || !zf->Edits().CanUndo()) return;
  TFileWriteScope scope(this);
  // The row is read before the undo so the view can be put back on it by row.
  const int p = DrawGrid1->Position();
  zf->Edits().Undo(ProgressOf(this));
  ShowEditedPage(this, DrawGrid1, *zf, p);
}

void TMainForm::ActionUndoAllExecute() {
  if (!zf || zf->Zip().Mode() == zmClosed) return;
  TFileWriteScope scope(this);
  const int p = DrawGrid1->Position();
  while (zf->Edits().CanUndo()) zf->Edits().Undo(nullptr);
  // The view shows the page at the grid's position, not the one it showed
  // before the book changed under it.
  ShowEditedPage(this, DrawGrid1, *zf, p);
}

// ---------------------------------------------------------------------------
// Export the selected pages to a new book.

void TMainForm::ActionExportSelectionExecute() {
  const std::vector<int32_t> sel = SelectedIndexes();
  if (!zf || zf->Zip().Mode() == zmClosed || sel.empty() || !FPrompts) return;
  // The new book goes next to the book selected in the tree; with none selected, nothing happens.
  const QString bookPath = SelectedBookPath();
  if (bookPath.isEmpty()) return;
  const QString folder = QFileInfo(bookPath).absolutePath();
  // The suggested name starts from the cleaned book name without its extension.
  const QString cleaned =
      FilenameWithoutExt(QFileInfo(CleanFilename(bookPath, FConfig->CleanFilenames)).fileName());
  QString answer;
  // Takes the first free numbered name: if "Book (1).cbz" exists, "Book (2).cbz" is suggested.
  for (int n = 1;; ++n) {
    answer = cleaned + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").cbz");
    if (!QFileInfo::exists(folder + QLatin1Char('/') + answer)) break;
  }
  QString target;
  for (;;) {
    // A cancel stops the export; on a retry the dialog starts from the last text entered.
    if (!FPrompts->InputQuery(this, SExportToNewBook, SEnterBookName, answer)) return;
    // The typed name is trimmed, given the .cbz extension and kept inside the book's folder.
    target = SafeChildPath(folder, WithBookExtension(answer.trimmed(), QStringLiteral(".cbz")));
    if (!QFileInfo::exists(target)) break;
    FPrompts->ShowInfo(this, SCannotOverwrite);  // never written over: ask again
  }
  TFileWriteScope scope(this);
  TCbz book(FLog, QString(), -1, -1, nullptr);
  // Opened for writing, with the digit count of the number of selected pages as its last argument.
  book.Open(target, zmWrite, nullptr, DigitCount(int64_t(sel.size())));
  // On any failure the new book is closed, the partial file removed and the exception passed on.
  try {
    CopyPages(book, *zf, ProgressOf(this), sel);
    book.Close();
  } catch (...) {
    book.Close();
    QFile::remove(target);
    throw;
  }
  // The finished book is handed on as a completed file.
  WorkerFileDone(target, true);
}

