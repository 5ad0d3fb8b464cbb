// The stamp grid and page viewer of the main window: opening a book,
// stamps, showing pages, selection with mouse and keys, orientation,
// reader mode and the enabling rules of the viewer's actions, offscreen.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTreeWidget>

#include "app/draw_grid.h"
#include "app/image_filters_dialog.h"
#include "app/main_form.h"
#include "app/viewer_view.h"
#include "engine/cbz.h"
#include "foundation/timings.h"
#include "gui_test_support.h"
#include "viewer_gui_support.h"

namespace {

class ViewerGuiTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGuiApplication(); }
  void TearDown() override {
    form.reset();
    EnsureGuiApplication();  // timings back to 1 ms
  }

  // A library with the given books, a window on it, the tree filled.
  void Start() {
    sandbox.WriteIni({QStringLiteral("WatchFS=0"), QStringLiteral("DefaultPath=") + sandbox.Library()});
    form = std::make_unique<TMainForm>(&prompts);
    form->resize(1100, 720);
    form->show();
    ASSERT_TRUE(PumpUntil([&] { return form->Tree()->FillCount() > 0 && !form->Tree()->InFill(); }));
    PumpFor(20);
  }

  QString Lib(const QString& name) const { return sandbox.Library() + QLatin1Char('/') + name; }

  // Which actions are enabled, by name.
  std::map<QString, bool> States() {
    form->UpdateActionStates();
    std::map<QString, bool> out;
    for (QAction* a : form->findChildren<QAction*>())
      if (a->objectName().startsWith(QLatin1String("Action"))) out[a->objectName()] = a->isEnabled();
    return out;
  }

  TGuiSandbox sandbox;
  TFakePrompts prompts;
  std::unique_ptr<TMainForm> form;
};

TEST_F(ViewerGuiTest, OpeningABookShowsItsStampsFromBothEndsAndTheFirstPage) {
  WriteWebpBook(Lib(QStringLiteral("Twelve.cbz")), 12);
  Start();
  // One stamp at a time, so their order can be watched.
  GlobalTimings().StampMadeSleepMs = 30;
  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("Twelve.cbz"))));
  TCbz* book = form->ViewerBook();
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Max(), 12);
  EXPECT_EQ(Part<TDrawGrid>(form, "DrawGrid1")->Position(), 0);
  EXPECT_TRUE(Part<TDrawGrid>(form, "DrawGrid1")->isVisible());
  EXPECT_EQ(Part<QLabel>(form, "pnlimgName")->text(), QStringLiteral("01.webp (40x60)"));

  // Stamps that appear between two polls (a loaded machine can let several
  // through) are one batch: each batch must be the next stamps of the
  // expected order, in any order within the batch.
  const std::vector<int> expected{0, 11, 1, 10, 2, 9, 3, 8, 4, 7, 5, 6};
  std::vector<std::set<int>> batches;
  std::set<int> seen;
  ASSERT_TRUE(PumpUntil(
      [&] {
        std::set<int> batch;
        for (int i = 0; i < 12; ++i)
          if (!seen.count(i) && !book->Thumbnails().Get(i).isNull()) batch.insert(i);
        if (!batch.empty()) {
          seen.insert(batch.begin(), batch.end());
          batches.push_back(batch);
        }
        return seen.size() == 12;
      },
      15000));
  size_t next = 0;
  for (const std::set<int>& batch : batches) {
    const std::set<int> want(expected.begin() + next, expected.begin() + next + batch.size());
    EXPECT_EQ(batch, want) << "stamps made out of order after " << next << " stamps";
    next += batch.size();
  }
  // The thumbnail strip goes once the pass is over.
  EXPECT_TRUE(PumpUntil([&] { return form->Queue()->ProgressCount() == 0; }, 5000));
  // A stamp fits the cell less 5 pixels: 40 x 60 in 115 x 155 gives 103 x 155.
  EXPECT_EQ(book->Thumbnails().Get(3).size(), QSize(103, 155));
  // The grid paints its stamps (a selected cell in the highlight colour).
  ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), 1);
  const QImage shot = Part<TDrawGrid>(form, "DrawGrid1")->viewport()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(Part<TDrawGrid>(form, "DrawGrid1")->StampRect(1).topLeft() + QPoint(2, 2)),
            Part<TDrawGrid>(form, "DrawGrid1")->palette().color(QPalette::Highlight));
  EXPECT_EQ(shot.pixelColor(Part<TDrawGrid>(form, "DrawGrid1")->StampRect(0).topLeft() + QPoint(2, 2)), QColor(Qt::white));
}

TEST_F(ViewerGuiTest, MouseSelectionFollowsClicksWithCtrlShiftAndRightButton) {
  WriteWebpBook(Lib(QStringLiteral("Ten.cbz")), 10);
  Start();
  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("Ten.cbz"))));
  TDrawGrid* grid = Part<TDrawGrid>(form, "DrawGrid1");
  using V = std::vector<int32_t>;

  ClickStamp(grid, 2);
  EXPECT_EQ(form->ViewerView()->SelectedIndexes(), V({2}));
  EXPECT_EQ(grid->Position(), 2);
  EXPECT_TRUE(PumpUntil([&] { return Part<QLabel>(form, "pnlimgName")->text().startsWith(QLatin1String("03.webp")); }));

  ClickStamp(grid, 5, Qt::ControlModifier);
  EXPECT_EQ(form->ViewerView()->SelectedIndexes(), V({2, 5}));
  ClickStamp(grid, 2, Qt::ControlModifier);  // toggled off again
  EXPECT_EQ(form->ViewerView()->SelectedIndexes(), V({5}));
  // The anchor is the last cell made current without Shift: the Ctrl-click.
  ClickStamp(grid, 8, Qt::ShiftModifier);
  EXPECT_EQ(form->ViewerView()->OldPos(), 2);
  EXPECT_EQ(form->ViewerView()->SelectedIndexes(), V({2, 3, 4, 5, 6, 7, 8}));
  ClickStamp(grid, 0, Qt::ShiftModifier);  // the other direction
  EXPECT_EQ(form->ViewerView()->SelectedIndexes(), V({0, 1, 2}));

  // A right click on a selected stamp keeps the selection, on another one
  // selects it alone.
  ClickStamp(grid, 1, Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(form->ViewerView()->SelectedIndexes(), V({0, 1, 2}));
  ClickStamp(grid, 7, Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(form->ViewerView()->SelectedIndexes(), V({7}));
  EXPECT_EQ(grid->Position(), 7);
}

TEST_F(ViewerGuiTest, LeftAndRightShowThePageUpAndDownOnlyMove) {
  WriteWebpBook(Lib(QStringLiteral("Ten.cbz")), 10);
  Start();
  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("Ten.cbz"))));
  TDrawGrid* grid = Part<TDrawGrid>(form, "DrawGrid1");
  ASSERT_EQ(grid->StampView(), tsvVert);
  PressKey(grid, Qt::Key_Down);
  PressKey(grid, Qt::Key_Down);
  PumpFor(20);
  EXPECT_EQ(grid->Position(), 2);
  EXPECT_TRUE(Part<QLabel>(form, "pnlimgName")->text().startsWith(QLatin1String("01.webp")));
  PressKey(grid, Qt::Key_Right);  // no cell to the right: the page of the position is shown
  EXPECT_EQ(Part<QLabel>(form, "pnlimgName")->text(), QStringLiteral("03.webp (40x60)"));
  EXPECT_EQ(form->ViewerView()->SelectedIndexes(), (std::vector<int32_t>{2}));

  // In the horizontal view the stamps stand in one row, same count.
  Part<QAction>(form, "ActionHorizView")->trigger();
  EXPECT_EQ(grid->StampView(), tsvHoriz);
  EXPECT_EQ(grid->columnCount(), 10);
  EXPECT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->Max(), 10);
  PressKey(grid, Qt::Key_Right);
  EXPECT_EQ(grid->Position(), 3);
  EXPECT_EQ(Part<QLabel>(form, "pnlimgName")->text(), QStringLiteral("04.webp (40x60)"));
  Part<QAction>(form, "ActionVerticalView")->trigger();
  EXPECT_EQ(grid->rowCount(), 10);
  EXPECT_EQ(form->Config()->StampView, tsvVert);
}

TEST_F(ViewerGuiTest, KeysAndActionsOnAnEmptyBookDoNothing) {
  WriteWebpBook(Lib(QStringLiteral("One.cbz")), 1, 40, 60, {{QStringLiteral("ComicInfo.xml"), QByteArray("<x/>")}});
  SetRecycleBinHook([](const QString& f) { return QFile::remove(f); });
  Start();
  TDrawGrid* grid = Part<TDrawGrid>(form, "DrawGrid1");
  // Keys on the grid of a closed view.
  for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) PressKey(grid, key);
  // The book loses its only page: what stays is a book without pages.
  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("One.cbz"))));
  ClickStamp(grid, 0);
  Part<QAction>(form, "ActionDelete")->trigger();
  ASSERT_TRUE(PumpUntil([&] { return grid->Max() == 0; }));
  PumpFor(30);
  ASSERT_EQ(EntryNames(Lib(QStringLiteral("One.cbz"))), QStringList{QStringLiteral("ComicInfo.xml")});
  for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) PressKey(grid, key);
  // The handlers themselves, whatever the enabling rules say.
  for (const char* name : {"ActionRotateLeft", "ActionRotateRight", "ActionHorizflip", "ActionVertflip", "ActionDelete", "ActionSplitPage", "ActionCrop", "ActionClip", "ActionMoveUp", "ActionMoveDown", "ActionMoveToTop", "ActionMoveToBottom", "ActionJoin", "ActionExport", "ActionRemoveBorders", "ActionFilters", "ActionFirst", "ActionLast", "ActionExportSelection", "ActionImportAbove", "ActionCropAll", "ActionFit"})
    RunHandler(form, name);
  PumpFor(20);
  EXPECT_TRUE(prompts.Infos.isEmpty()) << prompts.Infos.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(EntryNames(Lib(QStringLiteral("One.cbz"))), QStringList{QStringLiteral("ComicInfo.xml")});
  EXPECT_FALSE(Part<TPageViewer>(form, "ImageEnView1")->HasBitmap());
  SetRecycleBinHook(nullptr);
}

TEST_F(ViewerGuiTest, EnablingRulesForNoPageOnePageAndSeveralPages) {
  WriteWebpBook(Lib(QStringLiteral("Six.cbz")), 6, 40, 60, {{QStringLiteral("ComicInfo.xml"), QByteArray("<x/>")}});
  Start();
  // Closed view.
  auto s = States();
  for (const char* name : {"ActionUndo", "ActionCrop", "ActionDelete", "ActionReader", "ActionJoin",
                           "ActionExport", "ActionRotateLeft", "ActionMoveUp", "ActionMoveToBottom",
                           "ActionFirst", "ActionLast", "ActionFilters", "ActionExportSelection"})
    EXPECT_FALSE(s[QLatin1String(name)]) << name;
  EXPECT_TRUE(s[QStringLiteral("ActionSplitAllPages")]);
  EXPECT_TRUE(s[QStringLiteral("ActionHorizView")]);
  // The Edit menu carries the page edits.
  QAction* editMenu = form->menuBar()->findChild<QAction*>(QStringLiteral("Edit1"));
  ASSERT_NE(editMenu, nullptr);
  EXPECT_TRUE(editMenu->isVisible());
  EXPECT_TRUE(editMenu->menu()->actions().contains(Part<QAction>(form, "ActionUndo")));

  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("Six.cbz"))));
  // Open, nothing selected yet, position 0.
  s = States();
  EXPECT_TRUE(s[QStringLiteral("ActionDelete")]);
  EXPECT_TRUE(s[QStringLiteral("ActionReader")]);
  EXPECT_TRUE(s[QStringLiteral("ActionFilters")]);
  EXPECT_FALSE(s[QStringLiteral("ActionRotateLeft")]);
  EXPECT_FALSE(s[QStringLiteral("ActionFirst")]);
  EXPECT_TRUE(s[QStringLiteral("ActionLast")]);
  EXPECT_FALSE(s[QStringLiteral("ActionMoveUp")]);
  EXPECT_FALSE(s[QStringLiteral("ActionCrop")]);
  EXPECT_FALSE(s[QStringLiteral("ActionUndo")]);
  EXPECT_TRUE(s[QStringLiteral("ActionRename")]);

  // One page selected (the last one).
  ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), 5);
  s = States();
  for (const char* name : {"ActionExport", "ActionImportAbove", "ActionImportBelow", "ActionRemoveBorders",
                           "ActionSplitPage", "ActionExportSelection", "ActionRotateLeft", "ActionRotateRight",
                           "ActionHorizflip", "ActionVertflip", "ActionMoveUp", "ActionMoveToTop", "ActionFirst"})
    EXPECT_TRUE(s[QLatin1String(name)]) << name;
  EXPECT_FALSE(s[QStringLiteral("ActionJoin")]);
  EXPECT_FALSE(s[QStringLiteral("ActionMoveDown")]);
  EXPECT_FALSE(s[QStringLiteral("ActionLast")]);
  // The metadata entry after the last page is no page: the last page is
  // at the bottom already.
  EXPECT_FALSE(s[QStringLiteral("ActionMoveToBottom")]);

  // Two, then three pages selected.
  ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), 1, Qt::ControlModifier);
  s = States();
  EXPECT_TRUE(s[QStringLiteral("ActionJoin")]);
  EXPECT_FALSE(s[QStringLiteral("ActionExport")]);
  EXPECT_FALSE(s[QStringLiteral("ActionSplitPage")]);
  EXPECT_TRUE(s[QStringLiteral("ActionExportSelection")]);
  ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), 2, Qt::ControlModifier);
  s = States();
  EXPECT_FALSE(s[QStringLiteral("ActionJoin")]);
  EXPECT_TRUE(s[QStringLiteral("ActionRotateRight")]);
  EXPECT_TRUE(s[QStringLiteral("ActionExportSelection")]);

  // A crop selection enables the crop actions.
  EXPECT_FALSE(s[QStringLiteral("ActionClip")]);
  Part<TPageViewer>(form, "ImageEnView1")->SetCropSelection(QRectF(5, 5, 10, 10));
  s = States();
  EXPECT_TRUE(s[QStringLiteral("ActionCrop")]);
  EXPECT_TRUE(s[QStringLiteral("ActionCropAll")]);
  EXPECT_TRUE(s[QStringLiteral("ActionClip")]);

  // Selecting the folder closes the view.
  Part<TFolderTree>(form, "TreeView1")->setCurrentItem(Part<TFolderTree>(form, "TreeView1")->topLevelItem(0));
  PumpFor(20);
  EXPECT_EQ(form->ViewerBook()->Zip().Mode(), zmClosed);
  EXPECT_FALSE(Part<TPageViewer>(form, "ImageEnView1")->HasBitmap());
  EXPECT_TRUE(Part<QLabel>(form, "pnlimgName")->text().isEmpty());
  EXPECT_FALSE(States()[QStringLiteral("ActionDelete")]);
}

TEST_F(ViewerGuiTest, ReaderModeHidesTheChromeAndNormalBringsItBack) {
  WriteWebpBook(Lib(QStringLiteral("Two.cbz")), 2);
  Start();
  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("Two.cbz"))));
  const QString caption = form->windowTitle();
  Part<QAction>(form, "ActionReader")->trigger();
  EXPECT_TRUE(form->ViewerView()->InReaderMode());
  EXPECT_FALSE(Part<QWidget>(form, "pnlTreeView")->isVisible());
  EXPECT_FALSE(Part<QWidget>(form, "Panel2")->isVisible());
  EXPECT_FALSE(form->menuBar()->isVisible());
  EXPECT_TRUE(form->windowTitle().isEmpty());
  EXPECT_TRUE(Part<QAction>(form, "ActionNormal")->isVisible());
  EXPECT_FALSE(Part<QAction>(form, "ActionReader")->isVisible());
  Part<QAction>(form, "ActionNormal")->trigger();
  EXPECT_FALSE(form->ViewerView()->InReaderMode());
  EXPECT_TRUE(Part<QWidget>(form, "pnlTreeView")->isVisible());
  EXPECT_TRUE(form->menuBar()->isVisible());
  EXPECT_TRUE(form->windowTitle().startsWith(caption.left(caption.indexOf(QLatin1String("Temp")))));
  EXPECT_FALSE(Part<QAction>(form, "ActionNormal")->isVisible());
  // Closing in reader mode restores the window first.
  Part<QAction>(form, "ActionReader")->trigger();
  form->close();
  EXPECT_FALSE(form->ViewerView()->InReaderMode());
  EXPECT_FALSE(form->menuBar()->isHidden());
}

TEST_F(ViewerGuiTest, TheCropToolDrawsMovesAndResizesASelection) {
  WriteWebpBook(Lib(QStringLiteral("Two.cbz")), 2, 400, 600);
  Start();
  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("Two.cbz"))));
  TPageViewer* view = Part<TPageViewer>(form, "ImageEnView1");
  ASSERT_TRUE(view->CropTool());
  auto drag = [&](QPointF from, QPointF to) {
    const QPoint a = view->mapFromScene(from);
    const QPoint b = view->mapFromScene(to);
    QMouseEvent press(QEvent::MouseButtonPress, a, view->viewport()->mapToGlobal(a), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, b, view->viewport()->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, b, view->viewport()->mapToGlobal(b), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &release);
  };
  auto rect = [&] {
    const TCropPolygon c = view->CropSelection();
    return QRectF(c[0], c[2]);
  };
  const double px = 1.0 / view->Zoom();  // one screen pixel in page pixels
  drag(QPointF(100, 100), QPointF(200, 300));
  ASSERT_TRUE(view->HasCropSelection());
  EXPECT_NEAR(rect().left(), 100, 2 * px);
  EXPECT_NEAR(rect().bottom(), 300, 2 * px);
  EXPECT_TRUE(Part<QAction>(form, "ActionCrop")->isEnabled());
  // Moved from inside, kept inside the page.
  const QRectF before = rect();
  drag(QPointF(150, 200), QPointF(180, 220));
  EXPECT_NEAR(rect().left() - before.left(), 30, 2 * px);
  EXPECT_NEAR(rect().width(), before.width(), 1);
  drag(QPointF(150, 200), QPointF(-500, -500));
  EXPECT_EQ(rect().topLeft(), QPointF(0, 0));
  // The right side dragged out to the page's edge.
  drag(QPointF(rect().right(), rect().center().y()), QPointF(1000, rect().center().y()));
  EXPECT_EQ(rect().right(), 400);
  EXPECT_NEAR(rect().left(), 0, 0.01);
  // A click outside starts afresh: no selection.
  drag(QPointF(390, 590), QPointF(390, 590));
  EXPECT_FALSE(view->HasCropSelection());
  EXPECT_FALSE(Part<QAction>(form, "ActionCrop")->isEnabled());
}

TEST_F(ViewerGuiTest, ScreenshotOfTheWindowWithABookOpen) {
  QDir(sandbox.Library()).mkpath(QStringLiteral("Series"));
  QList<QImage> pages;
  for (int i = 0; i < 9; ++i) pages << ComicPage(i, 600, 900);
  WriteWebpBookOf(Lib(QStringLiteral("Series/Harbour Lights 01.cbz")), pages);
  WriteWebpBook(Lib(QStringLiteral("Series/Harbour Lights 02.cbz")), 3);
  WriteWebpBook(Lib(QStringLiteral("Night Train.cbz")), 3);
  Start();
  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("Series/Harbour Lights 01.cbz"))));
  ASSERT_TRUE(PumpUntil([&] { return form->ViewerBook()->Thumbnails().Count() == 9; }, 15000));
  ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), 1);
  ASSERT_TRUE(PumpUntil([&] { return Part<QLabel>(form, "pnlimgName")->text() == QStringLiteral("2.webp (600x900)"); }));
  PumpUntil([&] { return form->Queue()->ProgressCount() == 0; }, 3000);
  PumpFor(50);
  const QString path = QStringLiteral(SV_BINARY_DIR "/stripvault_viewer.png");
  EXPECT_TRUE(form->grab().save(path));
  // The stamps in a row under the page, and the filters dialog.
  Part<QAction>(form, "ActionHorizView")->trigger();
  PumpFor(50);
  EXPECT_TRUE(form->grab().save(QStringLiteral(SV_BINARY_DIR "/stripvault_viewer_horizontal.png")));
  Part<QAction>(form, "ActionVerticalView")->trigger();
  prompts.OnDialog = [](QDialog* d) {
    if (auto* dlg = dynamic_cast<TImageFiltersDialog*>(d)) {
      dlg->SetFilter(ifHueSaturation, 60, 20);
      dlg->show();
      PumpFor(30);
      dlg->grab().save(QStringLiteral(SV_BINARY_DIR "/stripvault_filters.png"));
    }
    return int(QDialog::Rejected);
  };
  Part<QAction>(form, "ActionFilters")->trigger();
}

}  // namespace
