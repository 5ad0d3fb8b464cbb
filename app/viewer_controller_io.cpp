// The viewer's page commands that bring pages in or take them out (import,
// export), move or delete them, join them, filter them and undo.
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
#include "engine/cbz_book_ops.h"
#include "engine/image_ops.h"
#include "engine/thread_do_operations.h"
#include "foundation/config.h"
#include "foundation/files.h"
#include "foundation/ui_strings.h"

namespace {
const QString kPictureFilter = QStringLiteral(
    "Images|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.webp|All files|*");

// ---------------------------------------------------------------------------
// Import and export.

void ImportImages(QWidget* Form, IUserPrompts* Prompts, TCbz* Book, TDrawGrid* Grid, int Offset,
                  const TProgressEvent& Progress) {
  const int p = Grid->Position();
  if (!Book || Book->Zip().Mode() == zmClosed || p < 0 || !Prompts) return;
  const QStringList files = Prompts->OpenFileNames(Form, kPictureFilter);
  if (files.isEmpty()) return;
  for (const QString& f : files)
    if (!QFileInfo(f).isFile()) throw std::runtime_error(("File not found : " + f).toStdString());
  Book->Edits().Insert(files, p + Offset, Progress);
  Grid->SetMax(Book->Zip().FileCount());
  Grid->SetPosition(std::min(p, Grid->Max() - 1));
  Grid->viewport()->update();
}

void ActionImportAboveExecute(TPageEdit& E) {
  TOwnWrites scope(E.Host);
  ImportImages(E.Window, E.Prompts, E.Book(), E.Grid, 0, E.Progress());
  E.Host.ViewerStatesChanged();
}

void ActionImportBelowExecute(TPageEdit& E) {
  TOwnWrites scope(E.Host);
  ImportImages(E.Window, E.Prompts, E.Book(), E.Grid, 1, E.Progress());
  E.Host.ViewerStatesChanged();
}

void ActionExportExecute(TPageEdit& E) {
  const int p = E.Grid->Position();
  if (!E.HasPage(p) || !E.Prompts) return;
  TOwnWrites scope(E.Host);
  QString folder;
  if (!E.Prompts->SelectFolder(E.Window, QStringLiteral("Choose folder..."), folder)) return;
  // The entry under its own name, folders included, each part kept inside
  // the chosen folder.
  QString target = folder;
  const QStringList parts = E.Book()->Zip().GetFileName(p).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return;
  for (const QString& part : parts) target = SafeChildPath(target, part);
  if (QFileInfo::exists(target)) {
    E.Prompts->ShowInfo(E.Window, SCannotOverwrite);
    return;
  }
  const QByteArray data = E.Book()->GetStream(p);
  QDir().mkpath(QFileInfo(target).absolutePath());
  QFile out(target);
  // NewOnly: never replaces a file that appeared since the check.
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw PageError(SCannotOverwrite);
  if (out.write(data) != data.size() || !out.flush()) {
    out.close();
    QFile::remove(target);
    throw PageError(QStringLiteral("Cannot write ") + target);
  }
}

// ---------------------------------------------------------------------------
// Move and delete.

// Swaps the current page with its neighbour Step (-1 above, 1 below) away;
// the neighbour's place becomes the current one.
void SwapWithNeighbour(TPageEdit& E, int Step) {
  const int p = E.Grid->Position();
  if (!E.HasPage(p) || !E.HasPage(p + Step)) return;
  TOwnWrites scope(E.Host);
  E.Book()->Edits().Invert(p, p + Step, E.Progress());
  E.Grid->SetPosition(p + Step);
  E.Grid->viewport()->update();
  E.ShowPage(p + Step);
}

// The page's stored bytes go to the new place as they are: a WebP page is
// not decoded and encoded again.
void MovePage(TCbz& Book, TDrawGrid* Grid, bool ToTop, const TProgressEvent& Progress) {
  const int p = Grid->Position();
  const QByteArray stored = Book.GetStream(p);
  TUndoGroup group(Book.Edits().UndoLog());  // the move is one undo step
  Book.Edits().Delete(std::vector<int32_t>{p}, Progress);
  // The bottom is after the last page: entries that are not pages (the
  // metadata) stay behind the pages, where readers and the grid expect them.
  const int at = ToTop ? 0 : Book.ImageCount();
  Book.Edits().Insert(std::vector<QByteArray>{stored}, at, nullptr);
  Grid->SetMax(Book.ImageCount());
  Grid->SetPosition(ToTop ? 0 : std::min(at, Grid->Max() - 1));
  Grid->viewport()->update();
}

// Moves the current page to the top or the bottom; nothing when it is
// there already.
void MoveToEnd(TPageEdit& E, bool ToTop) {
  const int p = E.Grid->Position();
  if (!E.HasPage(p) || !E.HasPage(ToTop ? p - 1 : p + 1)) return;
  TOwnWrites scope(E.Host);
  MovePage(*E.Book(), E.Grid, ToTop, E.Progress());
  E.ShowPage(E.Grid->Position());
}

void ActionDeleteExecute(TPageEdit& E) {
  int p = E.Grid->Position();
  const std::vector<int32_t> sel = E.Selection();
  if (!E.HasPage(p) || sel.empty()) return;
  TOwnWrites scope(E.Host);
  const QString name = E.Book()->Edits().Delete(sel, E.Progress());
  if (!name.isEmpty()) E.Host.CurrentBookRenamed(QFileInfo(name).fileName());
  E.Grid->SetMax(E.Book()->ImageCount());
  while (p >= E.Book()->ImageCount() && p > 0) --p;
  E.Grid->SetPosition(p);
  E.Grid->viewport()->update();
  E.PostRefreshPage();
}

// ---------------------------------------------------------------------------
// Join two pages, filters.

void ActionJoinExecute(TPageEdit& E) {
  const int p = E.Grid->Position();
  if (!E.HasPage(p)) return;
  const std::vector<int32_t> sel = E.Selection();
  if (sel.size() != 2) throw PageError(QStringLiteral("Can only join 2 images."));
  TOwnWrites scope(E.Host);
  const int a = sel[0];
  const int b = sel[1];
  std::optional<QImage> first = E.Book()->GetImage(a);
  std::optional<QImage> second = E.Book()->GetImage(b);
  if (!first || first->isNull() || !second) throw PageError(QStringLiteral("Cannot read the pages to join."));
  QImage joined;
  JoinSideBySide(*first, *second, joined);
  {
    TUndoGroup group(E.Book()->Edits().UndoLog());  // the join is one undo step
    E.Book()->Edits().SetImage(a, joined);
    E.Book()->Edits().Delete(std::vector<int32_t>{b}, nullptr);
  }
  E.Grid->SetMax(E.Book()->ImageCount());
  E.Grid->SetPosition(a);
  E.Grid->viewport()->update();
  E.PostRefreshPage();
}

void ActionFiltersExecute(TPageEdit& E) {
  const int p = E.Grid->Position();
  if (!E.HasPage(p) || !E.Page->HasBitmap() || !E.Prompts) return;
  TImageFiltersDialog dialog(E.Page->Bitmap(), E.Window);
  const QRect client = E.Window->rect();
  dialog.resize(client.width() / 2, client.height() - client.height() / 4);
  if (E.Prompts->ExecDialog(&dialog) != QDialog::Accepted) return;
  TOwnWrites scope(E.Host);
  const QImage result = dialog.Result();
  E.Page->SetBitmap(result);
  E.Book()->Edits().SetImage(p, result);
  E.Grid->viewport()->update();
}

// ---------------------------------------------------------------------------
// Undo.

void ActionUndoExecute(TPageEdit& E) {
  if (!E.Viewer.BookOpen() || !E.Book()->Edits().CanUndo()) return;
  TOwnWrites scope(E.Host);
  const int p = E.Grid->Position();
  E.Book()->Edits().Undo(E.Progress());
  E.ShowEdited(p);
}

void ActionUndoAllExecute(TPageEdit& E) {
  if (!E.Viewer.BookOpen()) return;
  TOwnWrites scope(E.Host);
  const int p = E.Grid->Position();
  while (E.Book()->Edits().CanUndo()) E.Book()->Edits().Undo(nullptr);
  // The view shows the page at the grid's position, not the one it showed
  // before the book changed under it.
  E.ShowEdited(p);
}

// ---------------------------------------------------------------------------
// Export the selected pages to a new book.

void ActionExportSelectionExecute(TPageEdit& E) {
  const std::vector<int32_t> sel = E.Selection();
  if (!E.Viewer.BookOpen() || sel.empty() || !E.Prompts) return;
  const QString bookPath = E.Host.CurrentBookPath();
  if (bookPath.isEmpty()) return;
  const QString folder = QFileInfo(bookPath).absolutePath();
  const QString cleaned =
      FilenameWithoutExt(QFileInfo(CleanFilename(bookPath, E.Host.ViewerConfig()->CleanFilenames)).fileName());
  QString answer;
  for (int n = 1;; ++n) {
    answer = cleaned + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").cbz");
    if (!QFileInfo::exists(folder + QLatin1Char('/') + answer)) break;
  }
  QString target;
  for (;;) {
    if (!E.Prompts->InputQuery(E.Window, SExportToNewBook, SEnterBookName, answer)) return;
    target = SafeChildPath(folder, WithBookExtension(answer.trimmed(), QStringLiteral(".cbz")));
    if (!QFileInfo::exists(target)) break;
    E.Prompts->ShowInfo(E.Window, SCannotOverwrite);  // never written over: ask again
  }
  TOwnWrites scope(E.Host);
  const QString written = WriteNewBook(target, DigitCount(int64_t(sel.size())), E.Log(), E.Book()->EngineSettings(),
                                       [&](TCbz& book) { CopyPages(book, *E.Book(), E.Progress(), sel); });
  E.Host.BookWritten(written);
}


}  // namespace

void AddPageIoCommands(TPageEdit& E, TViewerController::TCommands& c) {
  c.insert(QStringLiteral("ActionImportAbove"), [&E] { ActionImportAboveExecute(E); });
  c.insert(QStringLiteral("ActionImportBelow"), [&E] { ActionImportBelowExecute(E); });
  c.insert(QStringLiteral("ActionExport"), [&E] { ActionExportExecute(E); });
  c.insert(QStringLiteral("ActionExportSelection"), [&E] { ActionExportSelectionExecute(E); });
  c.insert(QStringLiteral("ActionMoveUp"), [&E] { SwapWithNeighbour(E, -1); });
  c.insert(QStringLiteral("ActionMoveDown"), [&E] { SwapWithNeighbour(E, 1); });
  c.insert(QStringLiteral("ActionMoveToTop"), [&E] { MoveToEnd(E, true); });
  c.insert(QStringLiteral("ActionMoveToBottom"), [&E] { MoveToEnd(E, false); });
  c.insert(QStringLiteral("ActionDelete"), [&E] { ActionDeleteExecute(E); });
  c.insert(QStringLiteral("ActionJoin"), [&E] { ActionJoinExecute(E); });
  c.insert(QStringLiteral("ActionFilters"), [&E] { ActionFiltersExecute(E); });
  c.insert(QStringLiteral("ActionUndo"), [&E] { ActionUndoExecute(E); });
  c.insert(QStringLiteral("ActionUndoAll"), [&E] { ActionUndoAllExecute(E); });
}
