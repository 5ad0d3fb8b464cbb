// The page actions of the main window on the viewer book, offscreen: rotate
// and undo byte for byte, undo all, crop, clip, split, join, move, delete,
// import, export of a page and of a selection, filters.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTreeWidget>

#include "app/draw_grid.h"
#include "app/image_filters_dialog.h"
#include "app/main_form.h"
#include "app/viewer_view.h"
#include "engine/cbz.h"
#include "foundation/dac_guard.h"
#include "foundation/ui_strings.h"
#include "gui_test_support.h"
#include "typed_keys.h"
#include "viewer_gui_support.h"

namespace {

class PageActionsGuiTest : public ::testing::Test {
 protected:
  // Tests run with a recycle-bin hook installed, so no book ever reaches the real trash.
  void SetUp() override {
    EnsureGuiApplication();
    // Replaced books are deleted, not sent to the user's trash.
    SetRecycleBinHook([](const QString& f) { return QFile::remove(f); });
  }
  // The form is destroyed while the hook is still set. The hook is then cleared, because the one
  // installed in the last test captures local variables by reference.
  void TearDown() override {
    form.reset();
    SetRecycleBinHook(nullptr);
  }

  // The book is written with Pages pages of w by h, followed by any Extra entries. Its bytes and
  // entry names are recorded for the byte-for-byte checks. The viewer is opened only once the tree
  // has finished filling, since the book must be in the tree first.
  void Open(int Pages, int w = 40, int h = 60, const QList<std::pair<QString, QByteArray>>& Extra = {}) {
    book = sandbox.Library() + QStringLiteral("/Book.cbz");
    WriteWebpBook(book, Pages, w, h, Extra);
    original = EntryContents(book);
    originalNames = EntryNames(book);
    sandbox.WriteIni({QStringLiteral("WatchFS=0"), QStringLiteral("DefaultPath=") + sandbox.Library()});
    form = std::make_unique<TMainForm>(&prompts);
    form->resize(1000, 700);
    form->show();
    ASSERT_TRUE(PumpUntil([&] { return form->Tree()->FillCount() > 0 && !form->Tree()->InFill(); }));
    ASSERT_TRUE(OpenInViewer(form.get(), book));
  }

  // The first page is a plain click, which replaces the selection; the rest are Ctrl-clicks that
  // add to it. For example, {2, 5, 7} clicks 2, then Ctrl+5 and Ctrl+7. Pumping afterwards lets
  // the actions' enabled state catch up.
  void Select(std::initializer_list<int> pages) {
    bool first = true;
    for (int p : pages) {
      ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), p, first ? Qt::NoModifier : Qt::ControlModifier);
      first = false;
    }
    PumpFor(10);
  }

  // Returns an empty string when no box was shown, so failure messages can always print it.
  QString LastInfo() const { return prompts.Infos.isEmpty() ? QString() : prompts.Infos.last(); }

  TGuiSandbox sandbox;
  TFakePrompts prompts;
  std::unique_ptr<TMainForm> form;
  QString book;
  // The entry bytes of the book as opened, in archive order, for the byte-for-byte comparisons
  // after undo.
  std::vector<QByteArray> original;
  QStringList originalNames;
};

TEST_F(PageActionsGuiTest, RotatingThreePagesChangesThoseAndOneUndoRestoresThemByteForByte) {
  Open(12);
  Select({2, 5, 7});
  Part<QAction>(form, "ActionRotateRight")->trigger();
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  // Only the three chosen pages change bytes. Turning a 40 by 60 page gives 60 by 40.
  const std::vector<QByteArray> rotated = EntryContents(book);
  ASSERT_EQ(rotated.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const bool chosen = i == 2 || i == 5 || i == 7;
    EXPECT_EQ(rotated[size_t(i)] != original[size_t(i)], chosen) << "page " << i;
    EXPECT_EQ(PageSize(book, i), chosen ? QSize(60, 40) : QSize(40, 60)) << "page " << i;
  }
  // One action on three pages is a single undo step.
  EXPECT_EQ(form->ViewerBook()->Edits().UndoLog().Count(), 1);
  EXPECT_TRUE(Part<QAction>(form, "ActionUndo")->isEnabled());

  Part<QAction>(form, "ActionUndo")->trigger();
  // Undo must give back both the exact bytes and the entry names.
  EXPECT_EQ(EntryContents(book), original);
  EXPECT_EQ(EntryNames(book), originalNames);
  EXPECT_FALSE(form->ViewerBook()->Edits().CanUndo());
  EXPECT_FALSE(Part<QAction>(form, "ActionUndo")->isEnabled());
}

TEST_F(PageActionsGuiTest, UndoAllAfterSeveralEditsRestoresTheBook) {
  Open(12);
  Select({0, 1});
  Part<QAction>(form, "ActionHorizflip")->trigger();
  Select({3});
  Part<QAction>(form, "ActionRotateLeft")->trigger();
  Select({4, 9});
  Part<QAction>(form, "ActionDelete")->trigger();
  // The grid count drops after events are processed, so the test waits: 12 pages minus 2 leaves
  // 10.
  ASSERT_TRUE(PumpUntil([&] { return Part<TDrawGrid>(form, "DrawGrid1")->Max() == 10; }));
  Select({6});
  // Page 6 moves up to position 5, and the grid follows it.
  Part<QAction>(form, "ActionMoveUp")->trigger();
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Position(), 5);
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  // At least one step per action. The exact count is not fixed here.
  EXPECT_GE(form->ViewerBook()->Edits().UndoLog().Count(), 4);

  Part<QAction>(form, "ActionUndoAll")->trigger();
  EXPECT_FALSE(form->ViewerBook()->Edits().CanUndo());
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Max(), 12);
  // Pages deleted at scattered places come back together before the first
  // of them; every page's bytes are back.
  std::vector<QByteArray> now = EntryContents(book);
  std::vector<QByteArray> before = original;
  // Sorting compares the pages as a set of byte arrays, since the restored order may differ.
  std::sort(now.begin(), now.end());
  std::sort(before.begin(), before.end());
  EXPECT_EQ(now, before);
  EXPECT_EQ(EntryNames(book), originalNames);
}

TEST_F(PageActionsGuiTest, SplitGivesTwoHalvesAndOneMoreStamp) {
  // An odd width of 41 splits into two halves 20 pixels wide.
  Open(12, 41, 60);
  Select({4});
  Part<QAction>(form, "ActionSplitPage")->trigger();
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Max(), 13);
  QStringList expected;
  // With 13 pages, names use two digits, from 01.webp to 13.webp, and every entry is renamed after
  // the split.
  for (int i = 1; i <= 13; ++i) expected << QStringLiteral("%1.webp").arg(i, 2, 10, QLatin1Char('0'));
  EXPECT_EQ(EntryNames(book), expected);
  EXPECT_EQ(PageSize(book, 4), QSize(20, 60));
  EXPECT_EQ(PageSize(book, 5), QSize(20, 60));
  EXPECT_EQ(PageSize(book, 6), QSize(41, 60));
  EXPECT_EQ(EntryContents(book)[3], original[3]);
  // Old page 5 is now entry 6, pushed down by the extra half.
  EXPECT_EQ(EntryContents(book)[6], original[5]);
}

TEST_F(PageActionsGuiTest, OneUndoAfterASplitGivesTheBookBackAndLabelGridAndViewAgree) {
  // A metadata entry follows the seven pages. It must stay last through the split and come back
  // unchanged after undo.
  Open(7, 41, 60, {{QStringLiteral("ComicInfo.xml"), QByteArray("<ComicInfo/>")}});
  // Label, grid and view all on page P, and P the one selected stamp.
  auto expectShowing = [&](int p, const QString& name) {
    // The grid position, the view's selection, the name label and the page shown must all point at
    // page p.
    EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Position(), p);
    EXPECT_EQ(form->ViewerView()->SelectedIndexes(), std::vector<int32_t>{p});
    const QImage page = *form->ViewerBook()->GetImage(p);
    EXPECT_EQ(Part<QLabel>(form, "pnlimgName")->text(),
              QStringLiteral("%1 (%2x%3)").arg(name).arg(page.width()).arg(page.height()));
    EXPECT_EQ(Part<TPageViewer>(form, "ImageEnView1")->Bitmap().convertToFormat(QImage::Format_RGB32),
              page.convertToFormat(QImage::Format_RGB32));
  };
  Select({3});
  Part<QAction>(form, "ActionSplitPage")->trigger();
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Max(), 8);
  EXPECT_EQ(PageSize(book, 3), QSize(20, 60));
  EXPECT_EQ(PageSize(book, 4), QSize(20, 60));
  EXPECT_EQ(EntryNames(book).last(), QStringLiteral("ComicInfo.xml"));
  EXPECT_EQ(form->ViewerBook()->Edits().UndoLog().Count(), 1);  // one action, one step
  expectShowing(3, QStringLiteral("4.webp"));
  // The action stays enabled because the page remains selected after the split.
  EXPECT_TRUE(Part<QAction>(form, "ActionSplitPage")->isEnabled());  // the page stays selected

  Part<QAction>(form, "ActionUndo")->trigger();
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  EXPECT_EQ(EntryContents(book), original);
  EXPECT_EQ(EntryNames(book), originalNames);
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Max(), 7);
  EXPECT_FALSE(form->ViewerBook()->Edits().CanUndo());
  EXPECT_FALSE(Part<QAction>(form, "ActionUndo")->isEnabled());
  expectShowing(3, QStringLiteral("4.webp"));
  // The shown page is again the full 41-pixel-wide original.
  EXPECT_EQ(Part<TPageViewer>(form, "ImageEnView1")->Bitmap().size(), QSize(41, 60));
  // Nothing waits to change the view afterwards.
  PumpFor(30);
  expectShowing(3, QStringLiteral("4.webp"));

  // Splitting the last page, then undoing all, ends the same way.
  Select({6});
  Part<QAction>(form, "ActionSplitPage")->trigger();
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Max(), 8);
  Part<QAction>(form, "ActionUndoAll")->trigger();
  EXPECT_EQ(EntryContents(book), original);
  EXPECT_EQ(EntryNames(book), originalNames);
  expectShowing(6, QStringLiteral("7.webp"));
}

TEST_F(PageActionsGuiTest, PageEditsKeepTheMetadataEntryByNameAfterThePages) {
  const QByteArray info("<?xml version=\"1.0\"?><ComicInfo><Series>Harbour</Series></ComicInfo>");
  Open(5, 40, 60, {{QStringLiteral("ComicInfo.xml"), info}});
  auto expectMetadataKept = [&](int pageCount) {
    // Exactly one entry beyond the pages exists, and it is the metadata, with its bytes unchanged.
    const QStringList names = EntryNames(book);
    ASSERT_EQ(names.size(), pageCount + 1);
    // With five pages, names have one digit ("1.webp" to "5.webp"); only 10 pages or more use two
    // digits.
    for (int i = 0; i < pageCount; ++i) EXPECT_EQ(names[i], QStringLiteral("%1.webp").arg(i + 1));
    EXPECT_EQ(names.last(), QStringLiteral("ComicInfo.xml"));
    EXPECT_EQ(EntryContents(book).back(), info);
  };
  Select({1});
  Part<QAction>(form, "ActionRotateLeft")->trigger();
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  expectMetadataKept(5);
  Select({0});
  Part<QAction>(form, "ActionMoveToBottom")->trigger();  // after the last page, not after the metadata
  expectMetadataKept(5);
  EXPECT_EQ(EntryContents(book)[4], original[0]);
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Position(), 4);
  // The moved page is now last, so moving it to the bottom is disabled.
  EXPECT_FALSE(Part<QAction>(form, "ActionMoveToBottom")->isEnabled());
  Select({2});
  Part<QAction>(form, "ActionDelete")->trigger();
  // The test waits for the grid to show 4 pages after the delete.
  ASSERT_TRUE(PumpUntil([&] { return Part<TDrawGrid>(form, "DrawGrid1")->Max() == 4; }));
  expectMetadataKept(4);
  Part<QAction>(form, "ActionUndoAll")->trigger();
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  EXPECT_EQ(EntryContents(book), original);
  EXPECT_EQ(EntryNames(book), originalNames);
}

TEST_F(PageActionsGuiTest, ClipCutsTheBandAndRefusesOneTouchingTheEdges) {
  // The pages are 60 by 40. The test waits until the label shows page 2 before selecting on it.
  Open(3, 60, 40);
  ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), 1);
  ASSERT_TRUE(PumpUntil([&] { return Part<QLabel>(form, "pnlimgName")->text().startsWith(QLatin1String("2.webp")); }));
  // Columns 10 to 19 go: 50 columns are left.
  Part<TPageViewer>(form, "ImageEnView1")->SetCropSelection(QRectF(10, 5, 10, 20));
  ASSERT_TRUE(Part<QAction>(form, "ActionClip")->isEnabled());
  Part<QAction>(form, "ActionClip")->trigger();
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  EXPECT_EQ(PageSize(book, 1), QSize(50, 40));
  EXPECT_EQ(EntryNames(book), originalNames);
  ASSERT_TRUE(PumpUntil([&] { return Part<QLabel>(form, "pnlimgName")->text() == QStringLiteral("2.webp (50x40)"); }));

  const std::vector<QByteArray> before = EntryContents(book);
  // The first band starts at column 0 (the left edge). The second runs from 30 to 50, the right
  // edge of the now 50-pixel-wide page. Both are refused with the same error, and the book is left
  // as it was.
  for (const QRectF& r : {QRectF(0, 0, 10, 10), QRectF(30, 0, 20, 10)}) {
    Part<TPageViewer>(form, "ImageEnView1")->SetCropSelection(r);
    Part<QAction>(form, "ActionClip")->trigger();
    EXPECT_EQ(LastInfo(), SErrorOccurred + QStringLiteral("\r\n") + SClipOutside);
    EXPECT_EQ(EntryContents(book), before);
  }
}

TEST_F(PageActionsGuiTest, CropKeepsTheSelectionOfTheShownPage) {
  Open(3);
  ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), 0);
  // The rectangle ends at x 40 and y 60, the page's right and bottom edges. Unlike clip, crop
  // accepts a selection that touches them.
  Part<TPageViewer>(form, "ImageEnView1")->SetCropSelection(QRectF(10, 10, 30, 50));  // reaches the right edge
  Part<QAction>(form, "ActionCrop")->trigger();
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  EXPECT_EQ(PageSize(book, 0), QSize(30, 50));
  // The label shows the new size straight after the crop.
  EXPECT_EQ(Part<QLabel>(form, "pnlimgName")->text(), QStringLiteral("1.webp (30x50)"));
  EXPECT_TRUE(form->ViewerBook()->Edits().CanUndo());
}

// The grid's shortcuts work before its popup menu was ever opened.
TEST_F(PageActionsGuiTest, CtrlJInTheGridJoinsTheTwoSelectedPages) {
  Open(12);
  auto* grid = Part<TDrawGrid>(form, "DrawGrid1");
  // The window must be active and the grid focused, or the key press is never delivered as a
  // shortcut.
  QApplication::setActiveWindow(form.get());
  grid->setFocus();
  Select({3, 7});
  TypeShortcut(grid, Qt::Key_J, Qt::ControlModifier);
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  EXPECT_EQ(grid->Max(), 11);
  // Two 40-wide pages joined side by side give 80 by 60, and the book goes from 12 pages to 11.
  EXPECT_EQ(PageSize(book, 3), QSize(80, 60));
}

TEST_F(PageActionsGuiTest, CtrlZInThePageViewUndoesBeforeAnyMenuWasOpened) {
  Open(4);
  Select({1});
  Part<QAction>(form, "ActionRotateLeft")->trigger();
  ASSERT_TRUE(form->ViewerBook()->Edits().CanUndo());
  auto* page = Part<TPageViewer>(form, "ImageEnView1");
  QApplication::setActiveWindow(form.get());
  page->setFocus();
  // The shortcut is typed into the focused page view, so it must work there too.
  TypeShortcut(page, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(form->ViewerBook()->Edits().CanUndo());
  EXPECT_EQ(EntryContents(book), original);
}

TEST_F(PageActionsGuiTest, JoinMakesADoublePageAndRefusesThreePages) {
  Open(12);
  Select({3, 7});
  Part<QAction>(form, "ActionJoin")->trigger();
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Max(), 11);
  // The joined page stays at the first page's position, 3.
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Position(), 3);
  EXPECT_EQ(PageSize(book, 3), QSize(80, 60));
  QStringList expected;
  for (int i = 1; i <= 11; ++i) expected << QStringLiteral("%1.webp").arg(i, 2, 10, QLatin1Char('0'));
  EXPECT_EQ(EntryNames(book), expected);
  // Old page 8 moves up into slot 7, because page 7 was merged into page 3.
  EXPECT_EQ(EntryContents(book)[7], original[8]);  // page 7 went

  const std::vector<QByteArray> before = EntryContents(book);
  Select({0, 1, 2});
  // With three pages the action is disabled. RunHandler calls its handler directly, to show that
  // the handler refuses on its own and leaves the book unchanged.
  EXPECT_FALSE(Part<QAction>(form, "ActionJoin")->isEnabled());
  RunHandler(form, "ActionJoin");
  EXPECT_EQ(LastInfo(), SErrorOccurred + QStringLiteral("\r\nCan only join 2 images."));
  EXPECT_EQ(EntryContents(book), before);

  // The join was one step.
  EXPECT_EQ(form->ViewerBook()->Edits().UndoLog().Count(), 1);
  Part<QAction>(form, "ActionUndo")->trigger();
  EXPECT_EQ(EntryContents(book), original);
  EXPECT_EQ(EntryNames(book), originalNames);
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Max(), 12);
}

TEST_F(PageActionsGuiTest, MovingToTopOrBottomKeepsThePageBytes) {
  Open(6);
  Select({3});
  Part<QAction>(form, "ActionMoveToTop")->trigger();
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  std::vector<QByteArray> now = EntryContents(book);
  // Page 3 goes to the top and pages 0 to 2 shift down one place. Page 4 keeps its place.
  EXPECT_EQ(now[0], original[3]);
  EXPECT_EQ(now[1], original[0]);
  EXPECT_EQ(now[4], original[4]);
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Position(), 0);

  Select({1});
  Part<QAction>(form, "ActionMoveToBottom")->trigger();
  now = EntryContents(book);
  // Entry 1, which holds original page 0 after the first move, goes to the last place, 5.
  EXPECT_EQ(now[5], original[0]);
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Position(), 5);
  // Entry names stay the same; only the page contents change places.
  EXPECT_EQ(EntryNames(book), originalNames);

  // Each move is one step.
  EXPECT_EQ(form->ViewerBook()->Edits().UndoLog().Count(), 2);
  Part<QAction>(form, "ActionUndo")->trigger();
  Part<QAction>(form, "ActionUndo")->trigger();
  EXPECT_EQ(EntryContents(book), original);
}

TEST_F(PageActionsGuiTest, ExportOfAPageRefusesAnExistingFile) {
  Open(12);
  QTemporaryDir out;
  // The folder prompt's answer decides where the page is written.
  prompts.FolderAnswer = out.path();
  Select({2});
  Part<QAction>(form, "ActionExport")->trigger();
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  // Page index 2 of a 12-page book is exported as "03.webp".
  QFile f(out.path() + QStringLiteral("/03.webp"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), original[2]);
  f.close();

  // Page 4 over a file of its name (here page 3's bytes): refused, the
  // file kept.
  ASSERT_TRUE(QFile::rename(out.path() + QStringLiteral("/03.webp"), out.path() + QStringLiteral("/04.webp")));
  Select({3});
  Part<QAction>(form, "ActionExport")->trigger();
  // The export is refused with the overwrite message, and the existing file is left untouched.
  EXPECT_EQ(LastInfo(), SCannotOverwrite);
  QFile kept(out.path() + QStringLiteral("/04.webp"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), original[2]);
}

TEST_F(PageActionsGuiTest, ExportOfTheSelectionWritesANewConvertedBookAndAsksAgainForATakenName) {
  Open(12);
  Select({1, 4, 6});
  // The first proposal is the book's name with " (1)"; a taken name is
  // refused and asked for again.
  WriteWebpBook(sandbox.Library() + QStringLiteral("/Taken.cbz"), 1);
  // The first answer names a book that already exists. It is refused, and the second answer is
  // used.
  prompts.InputAnswers = {QStringLiteral("Taken.cbz"), QStringLiteral("Part.cbz")};
  Part<QAction>(form, "ActionExportSelection")->trigger();
  // The new-book prompt is shown twice, and one refusal is reported.
  ASSERT_EQ(prompts.InputCaptions, (QStringList{SExportToNewBook, SExportToNewBook}));
  EXPECT_EQ(prompts.Infos, QStringList{SCannotOverwrite});
  const QString part = sandbox.Library() + QStringLiteral("/Part.cbz");
  // The three selected pages are renumbered from 1 in the new book.
  EXPECT_EQ(EntryNames(part), (QStringList{QStringLiteral("1.webp"), QStringLiteral("2.webp"), QStringLiteral("3.webp")}));
  const std::vector<QByteArray> pages = EntryContents(part);
  EXPECT_EQ(pages[0], original[1]);
  EXPECT_EQ(pages[2], original[6]);
  EXPECT_TRUE(IsConvertedBook(part));
  // The new book appears in the tree, and the source book keeps its bytes.
  EXPECT_NE(NodeOf(form.get(), part), nullptr);
  EXPECT_EQ(EntryContents(book), original);
}

TEST_F(PageActionsGuiTest, ExportOfFifteenPagesNamesThemWithTwoDigits) {
  Open(20);
  ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), 0);
  // A Shift-click selects the range from 0 to 14, which is 15 pages.
  ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), 14, Qt::ShiftModifier);
  prompts.InputAnswers = {QStringLiteral("Fifteen.cbz")};
  Part<QAction>(form, "ActionExportSelection")->trigger();
  QStringList expected;
  // With 15 pages, names use two digits, from 01.webp to 15.webp.
  for (int i = 1; i <= 15; ++i) expected << QStringLiteral("%1.webp").arg(i, 2, 10, QLatin1Char('0'));
  EXPECT_EQ(EntryNames(sandbox.Library() + QStringLiteral("/Fifteen.cbz")), expected);
  EXPECT_TRUE(IsConvertedBook(sandbox.Library() + QStringLiteral("/Fifteen.cbz")));
}

TEST_F(PageActionsGuiTest, ImportAboveAddsTheChosenImage) {
  Open(4);
  QTemporaryDir dir;
  const QString png = dir.path() + QStringLiteral("/new.png");
  ASSERT_TRUE(TestPage(50, 30, 30).save(png));
  prompts.FileAnswer = png;
  Select({2});
  // The image is inserted at the selected place, 2, and the old page 2 moves to 3.
  Part<QAction>(form, "ActionImportAbove")->trigger();
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Max(), 5);
  EXPECT_EQ(PageSize(book, 2), QSize(30, 30));
  EXPECT_EQ(EntryContents(book)[3], original[2]);
  Part<QAction>(form, "ActionUndo")->trigger();
  EXPECT_EQ(EntryContents(book), original);
}

TEST_F(PageActionsGuiTest, FiltersStoreTheFilteredPageWhenConfirmed) {
  Open(3);
  ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), 0);
  // The dialog is given the invert filter, must produce a preview, and is confirmed.
  prompts.OnDialog = [](QDialog* d) {
    auto* dlg = dynamic_cast<TImageFiltersDialog*>(d);
    if (!dlg) return int(QDialog::Rejected);
    dlg->SetFilter(ifInvert, 0, 0);
    EXPECT_FALSE(dlg->Preview().isNull());
    return int(QDialog::Accepted);
  };
  const QRgb before = Part<TPageViewer>(form, "ImageEnView1")->Bitmap().pixel(30, 40);
  Part<QAction>(form, "ActionFilters")->trigger();
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  EXPECT_NE(EntryContents(book)[0], original[0]);
  const QRgb after = Part<TPageViewer>(form, "ImageEnView1")->Bitmap().pixel(30, 40);
  // The red and blue values must be within 2 of the exact inverse.
  EXPECT_NEAR(qRed(after), 255 - qRed(before), 2);
  EXPECT_NEAR(qBlue(after), 255 - qBlue(before), 2);

  // Cancelled: nothing changes.
  const std::vector<QByteArray> now = EntryContents(book);
  prompts.OnDialog = [](QDialog*) { return int(QDialog::Rejected); };
  Part<QAction>(form, "ActionFilters")->trigger();
  EXPECT_EQ(EntryContents(book), now);
}

TEST_F(PageActionsGuiTest, SplitAllPagesHandsTheBookToTheOperationsThreadAndShowsItAgain) {
  Open(3, 41, 60);
  ASSERT_TRUE(Part<QAction>(form, "ActionSplitAllPages")->isEnabled());
  Part<QAction>(form, "ActionSplitAllPages")->trigger();
  // The book is queued for conversion, taken out of the tree and closed in the viewer at once.
  EXPECT_EQ(LastInfo(), QStringLiteral("File has been added to conversion queue."));
  EXPECT_EQ(NodeOf(form.get(), book), nullptr);  // gone from the tree at once
  EXPECT_EQ(form->ViewerBook()->Zip().Mode(), zmClosed);
  // The test waits, up to the longer timeout given here, for the converted book to come back into
  // the tree.
  ASSERT_TRUE(PumpUntil([&] { return NodeOf(form.get(), book) != nullptr; }, 20000));
  EXPECT_EQ(EntryNames(book).size(), 6u);
  EXPECT_EQ(PageSize(book, 0), QSize(20, 60));
  // Three pages split in two give six. The book as it was before is kept beside it, under the name
  // "Book copy.cbz".
  EXPECT_EQ(EntryContents(sandbox.Library() + QStringLiteral("/Book copy.cbz")), original);
}

TEST_F(PageActionsGuiTest, CropAllPagesCropsEveryPageAndDropsTheMetadata) {
  Open(3, 40, 60, {{QStringLiteral("ComicInfo.xml"), QByteArray("<x/>")}});
  ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), 0);
  Part<TPageViewer>(form, "ImageEnView1")->SetCropSelection(QRectF(0, 0, 20, 30));
  Part<QAction>(form, "ActionCropAll")->trigger();
  ASSERT_TRUE(prompts.Infos.isEmpty()) << LastInfo().toStdString();
  const QStringList names = EntryNames(book);
  EXPECT_EQ(names.size(), 3);
  // The metadata entry is not carried over; only the three cropped pages remain.
  EXPECT_FALSE(names.join(QLatin1Char(' ')).contains(QLatin1String(".xml")));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PageSize(book, i), QSize(20, 30)) << i;
  // The new book is reopened for reading in the viewer.
  EXPECT_EQ(form->ViewerBook()->Zip().Mode(), zmRead);
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Max(), 3);
}

// The library takes no new file, as a full disk or a spent quota would, but
// the trash can still take a book away: the book's folder is read-only, and
// the trash (the hook) lifts that for its own move. "Crop all pages" must
// leave the book where it was, unchanged, and say why.
TEST_F(PageActionsGuiTest, CropAllThatCannotBringTheNewBookInLeavesTheBookWhereItWas) {
  Open(3, 40, 60);
  ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), 0);
  Part<TPageViewer>(form, "ImageEnView1")->SetCropSelection(QRectF(0, 0, 20, 30));
  const QString library = sandbox.Library();
  // The folder's permissions before and after locking. Only the write permission is removed.
  const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  const auto locked = QFile::ReadOwner | QFile::ExeOwner;
  QStringList trashed;
  // The hook opens the folder for its own removal and locks it again. Only books it actually
  // removed are recorded.
  SetRecycleBinHook([&](const QString& f) {
    QFile::setPermissions(library, open);
    const bool taken = QFile::remove(f);
    QFile::setPermissions(library, locked);
    if (taken) trashed << f;
    return taken;
  });
  {
    // The test stops here unless the guard reports itself active.
    DacGuard guard;
    ASSERT_TRUE(guard.Active());
    ASSERT_TRUE(QFile::setPermissions(library, locked));
    Part<QAction>(form, "ActionCropAll")->trigger();
    // The folder is opened again before the guard goes away, so the sandbox can be cleaned up.
    QFile::setPermissions(library, open);
  }
  EXPECT_EQ(trashed, QStringList());
  EXPECT_EQ(EntryContents(book), original);
  // Hidden files are listed too, so no temporary book is left next to the original.
  EXPECT_EQ(QDir(library).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Book.cbz")});
  ASSERT_EQ(prompts.Infos.size(), 1);
  EXPECT_TRUE(prompts.Infos[0].contains(QStringLiteral("the book was not changed"))) << LastInfo().toStdString();
  // The viewer stays on the original book, still open for reading.
  EXPECT_EQ(form->ViewerBook()->ZipFilename(), book);
  EXPECT_EQ(form->ViewerBook()->Zip().Mode(), zmRead);
}

}  // namespace
