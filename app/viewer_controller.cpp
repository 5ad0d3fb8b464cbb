// The viewer's controller: the viewer book's life, its stamps, the view's
// commands and the command table; the page commands live in
// viewer_controller_pages.cpp and viewer_controller_io.cpp.

#include "app/viewer_controller.h"

#include <algorithm>

#include <QMainWindow>

#include "app/actions_view.h"
#include "app/draw_grid.h"
#include "app/main_form_internal.h"
#include "app/page_viewer.h"
#include "app/viewer_controller_internal.h"
#include "engine/cbz.h"
#include "engine/engine_settings.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/ui_strings.h"

namespace {
constexpr int kStampCellHeight = 160;  // the stamp grid's row height
}  // namespace

// ---------------------------------------------------------------------------
// The page commands' view.

bool TPageEdit::HasPage(int P) const { return Viewer.BookOpen() && P >= 0 && P < Book()->ImageCount(); }

std::vector<int32_t> TPageEdit::Selection() const { return Viewer.View()->SelectedIndexes(); }

void TPageEdit::ShowPage(int P) const { Viewer.View()->ShowPage(P); }

void TPageEdit::PostRefreshPage() const { Viewer.View()->PostRefreshPage(); }

void TPageEdit::ShowEdited(int P) const {
  TCbz& book = *Book();
  Grid->SetMax(book.ImageCount());
  // Clamped after the grid takes the new count, since an edit that removed pages can leave P past
  // the end. Example: P = 9 in a book now of 6 pages shows page 5; an empty book gives 0.
  P = std::clamp(P, 0, std::max(0, book.ImageCount() - 1));
  Grid->SetPosition(P);
  Grid->ClearSelection();
  // The selection is cleared first so that page P is the only selected stamp.
  Grid->SetSelected(P, true);
  Grid->viewport()->update();
  ShowPage(P);
  Host.ViewerStatesChanged();
}

TProgressEvent TPageEdit::Progress() const {
  IViewerHost* host = &Host;
  // Captures the host pointer, not the TPageEdit, so the callback depends only on the host staying
  // alive.
  return [host](QObject* Sender, int32_t ID, int32_t Pos, int32_t Max, const QString& Msg) {
    host->ViewerProgress(Sender, ID, Pos, Max, Msg);
  };
}

// ---------------------------------------------------------------------------
// The controller.

TViewerController::TViewerController(const TViewerView::TParts& Parts, IViewerHost* Host, IUserPrompts* Prompts,
                                     TViewerView::TRunner Run, QObject* Parent)
    : QObject(Parent), FHost(Host), FParts(Parts) {
  // The view reads the book through this getter, so it always sees the current FBook, also after
  // CreateBook has replaced it.
  FView = new TViewerView(Parts, [this] { return FBook.get(); }, std::move(Run), this);
  // TPageEdit holds references to this controller and its host, so each page command reaches the
  // live book when it runs.
  FPages = std::make_unique<TPageEdit>(
      TPageEdit{*this, *FHost, Prompts, Parts.Grid, Parts.Page, Parts.Window});
}

// Defined here, where TPageEdit and TCbz are complete types, so the unique_ptr members can be
// destroyed.
TViewerController::~TViewerController() = default;

void TViewerController::CreateBook(std::shared_ptr<ILog> Log, const QString& TempPath,
                                   const TEngineSettings& Settings) {
  // The old book is destroyed first, while FLog still holds the log it was created with.
  FBook.reset();
  FLog = std::move(Log);
  // A stamp fits its grid cell with a small margin.
  FBook = std::make_unique<TCbz>(FLog, TempPath, kStampCellWidth - 5, kStampCellHeight - 5,
                                 [this](int32_t ProgressID, int32_t Index) { StampReady(ProgressID, Index); });
  FBook->SetEngineSettings(Settings);
}

void TViewerController::DropBook() {
  FBook.reset();
  FLog.reset();
}

void TViewerController::SetEngineSettings(const TEngineSettings& Settings) {
  if (FBook) FBook->SetEngineSettings(Settings);
}

// A book object may exist with its archive closed; only an open archive counts.
bool TViewerController::BookOpen() const { return FBook && FBook->Zip().Mode() != zmClosed; }

void TViewerController::OpenBook(const QString& Path) {
  if (!FBook) return;
  try {
    // Opens read-only; the progress callback is set only after the open succeeds.
    FBook->Open(Path, zmRead, nullptr, 0);
    IViewerHost* host = FHost;
    FBook->SetProgress([host](QObject* Sender, int32_t ID, int32_t Pos, int32_t Max, const QString& Msg) {
      host->ViewerProgress(Sender, ID, Pos, Max, Msg);
    });
    FView->ShowBook();
  } catch (const std::exception& e) {
    // A book that cannot be opened leaves the view closed.
    FLog->Log(QStringLiteral("Viewer cannot open ") + Path + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
    CloseBookQuietly();
  } catch (...) {
    FLog->Log(QStringLiteral("Viewer cannot open ") + Path + QStringLiteral(" : unknown exception"));
    CloseBookQuietly();
  }
}

void TViewerController::CloseBookQuietly() {
  try {
    FBook->Close();
  } catch (const std::exception& e) {
    FLog->Log(QStringLiteral("Viewer close : ") + QString::fromUtf8(e.what()));
  } catch (...) {
    FLog->Log(QStringLiteral("Viewer close : unknown exception"));
  }
  // Reported even when the close threw, so the action states reflect the closed book.
  FHost->ViewerStatesChanged();
}

void TViewerController::CloseView() {
  if (FBook) FBook->Close();
  FView->Clear();
  FHost->ViewerStatesChanged();
}

void TViewerController::StampReady(int32_t ProgressID, int32_t Index) {
  // Reports that arrive while the window is closing are dropped before anything touches the book
  // or the host's strips.
  if (FHost->ViewerClosing()) return;
  // A negative index clears the progress strip for this ID, with position and maximum both 0.
  if (Index < 0) {
    FHost->ViewerProgress(FBook.get(), ProgressID, 0, 0, QString());
    return;
  }
  // A report may arrive after the book was closed or replaced.
  if (!BookOpen()) return;
  // The position is the number of stamps made so far against the page count, for example 12 of 40.
  FHost->ViewerProgress(FBook.get(), ProgressID, FBook->Thumbnails().Count(), FBook->ImageCount(),
                        SCreatingThumbnails);
  FParts.Grid->viewport()->update();
}

// ---------------------------------------------------------------------------
// The view's commands and the command table.

void TViewerController::ApplyStampView() {
  const TConfig* config = FHost->ViewerConfig();
  // With no config (already saved by the window), the view falls back to vertical stamps.
  FView->SetStampView(config ? config->StampView : tsvVert);
}

void TViewerController::SetStampViewSetting(TStampView View) {
  // The choice is stored in the config when one exists, then applied; without a config it still
  // takes effect for this view.
  if (TConfig* config = FHost->ViewerConfig()) config->StampView = View;
  ApplyStampView();
}

void TViewerController::AddCommands(TCommands& c) {
  c.insert(QStringLiteral("ActionFirst"), [this] { FView->First(); });
  c.insert(QStringLiteral("ActionLast"), [this] { FView->Last(); });
  c.insert(QStringLiteral("ActionFit"), [this] { FView->Fit(); });
  c.insert(QStringLiteral("ActionReader"), [this] { FView->EnterReaderMode(); });
  c.insert(QStringLiteral("ActionNormal"), [this] { FView->LeaveReaderMode(); });
  c.insert(QStringLiteral("ActionHorizView"), [this] { SetStampViewSetting(tsvHoriz); });
  c.insert(QStringLiteral("ActionVerticalView"), [this] { SetStampViewSetting(tsvVert); });
  // The page commands capture *FPages by reference, so the table must not run after this
  // controller is gone.
  AddPageShapeCommands(*FPages, c);
  AddPageIoCommands(*FPages, c);
}

void TViewerController::FillFacts(TActionFacts& f) const {
  f.BookOpen = BookOpen();
  // The book is asked about undo, page count and selection only when it is open; otherwise these
  // facts are false or 0.
  f.CanUndo = f.BookOpen && FBook->Edits().CanUndo();
  f.CropSelection = FParts.Page->HasCropSelection();
  f.Bitmap = FParts.Page->HasBitmap();
  f.Images = f.BookOpen ? FBook->ImageCount() : 0;
  f.SelectedPages = f.BookOpen ? int(FView->SelectedIndexes().size()) : 0;
  f.Position = FParts.Grid->Position();
}
