// The main window's layout on a 1100 x 720 window, offscreen: the page view
// keeps most of the right side when the conversion results show, and the
// splitters and the statistics panel come back as the user left them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>

#include "app/draw_grid.h"
#include "app/main_form.h"
#include "engine/cbz.h"
#include "foundation/config.h"
#include "foundation/ini_file.h"
#include "foundation/app_folders.h"
#include "gui_test_support.h"
#include "viewer_gui_support.h"

namespace {

class LayoutGuiTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGuiApplication(); }
  void TearDown() override { form.reset(); }

  QString Lib(const QString& name) const { return sandbox.Library() + QLatin1Char('/') + name; }

  // A window of 1100 x 720 on the library with the given settings.
  void Start(const QStringList& Settings = {}) {
    QStringList lines{QStringLiteral("WatchFS=0"), QStringLiteral("DefaultPath=") + sandbox.Library()};
    sandbox.WriteIni(lines + Settings);
    form = std::make_unique<TMainForm>(&prompts);
    form->resize(1100, 720);
    form->show();
    ASSERT_TRUE(PumpUntil([&] { return form->Tree()->FillCount() > 0 && !form->Tree()->InFill(); }));
    PumpFor(20);
  }

  // The right side below the page-name bar: the view and the results.
  int RightHeight() const { return Part<QWidget>(form, "Panel4")->height(); }

  TGuiSandbox sandbox;
  TFakePrompts prompts;
  std::unique_ptr<TMainForm> form;
};

// Drags the handle before widget Index of a splitter by Delta pixels, as
// the user would with the mouse.
void DragHandle(QSplitter* Splitter, int Index, int Delta) {
  QSplitterHandle* handle = Splitter->handle(Index);
  const QPoint from = handle->rect().center();
  const QPoint to = from + (Splitter->orientation() == Qt::Vertical ? QPoint(0, Delta) : QPoint(Delta, 0));
  auto send = [&](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), QPointF(handle->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(handle, &e);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

TEST_F(LayoutGuiTest, ThePageViewKeepsMostOfTheRightSideWhenTheResultsShow) {
  QList<QImage> pages;
  for (int i = 0; i < 4; ++i) pages << ComicPage(i, 600, 900);
  WriteWebpBookOf(Lib(QStringLiteral("Harbour Lights 01.cbz")), pages);
  Start({QStringLiteral("ShowConvResult=1")});
  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("Harbour Lights 01.cbz"))));
  for (int i = 0; i < 30; ++i)
    Part<QPlainTextEdit>(form, "MemoReport")->appendPlainText(QStringLiteral("TCbzWorkerThread Error :  Book %1.cbr is damaged").arg(i));
  // The thumbnails' progress strip takes room at the bottom while it runs.
  ASSERT_TRUE(PumpUntil([&] { return form->ViewerBook()->Thumbnails().Count() == 4 && form->Queue()->ProgressCount() == 0; }, 20000));
  ASSERT_TRUE(PumpUntil([&] { return Part<QWidget>(form, "pnlReport")->height() == 150; }));
  PumpFor(30);

  // The view and the results share the right side through a splitter; the
  // results have a few lines, the page most of the room.
  ASSERT_TRUE(Part<QWidget>(form, "pnlReport")->isVisible());
  EXPECT_EQ(Part<QWidget>(form, "pnlReport")->parentWidget(), Part<QSplitter>(form, "SplitterReport"));
  EXPECT_EQ(Part<TPageViewer>(form, "ImageEnView1")->parentWidget(), Part<QSplitter>(form, "SplitterReport"));
  const int right = Part<QWidget>(form, "Panel4")->height();
  EXPECT_GT(Part<TPageViewer>(form, "ImageEnView1")->height(), right * 2 / 3) << Part<TPageViewer>(form, "ImageEnView1")->height() << " of " << right;
  // The page is fitted into the view's room: it is as high as the view.
  const double pageHeight = Part<TPageViewer>(form, "ImageEnView1")->Zoom() * 900;
  EXPECT_LE(pageHeight, Part<TPageViewer>(form, "ImageEnView1")->height());
  EXPECT_GT(pageHeight, Part<TPageViewer>(form, "ImageEnView1")->height() * 0.9);

  const QString shot = QStringLiteral(SV_BINARY_DIR "/stripvault_viewer_results.png");
  ASSERT_TRUE(form->grab().save(shot));
  std::printf("screenshot: %s\n", qPrintable(shot));

  // Hidden and shown again from the View menu: the same room.
  Part<QAction>(form, "Viewconversionresults1")->trigger();
  EXPECT_FALSE(Part<QWidget>(form, "pnlReport")->isVisible());
  EXPECT_TRUE(PumpUntil([&] { return Part<TPageViewer>(form, "ImageEnView1")->height() == Part<QWidget>(form, "Panel4")->height(); }))
      << Part<TPageViewer>(form, "ImageEnView1")->height() << " of " << Part<QWidget>(form, "Panel4")->height();
  Part<QAction>(form, "Viewconversionresults1")->trigger();
  ASSERT_TRUE(PumpUntil([&] { return Part<QWidget>(form, "pnlReport")->isVisible() && Part<QWidget>(form, "pnlReport")->height() == 150; }));

  // A bigger window gives its room to the page.
  const int viewBefore = Part<TPageViewer>(form, "ImageEnView1")->height();
  form->resize(1100, 820);
  ASSERT_TRUE(PumpUntil([&] { return Part<TPageViewer>(form, "ImageEnView1")->height() == viewBefore + 100; }))
      << Part<TPageViewer>(form, "ImageEnView1")->height();
  EXPECT_EQ(Part<QWidget>(form, "pnlReport")->height(), 150);
}

TEST_F(LayoutGuiTest, ResultsShownByAWorkerTakeTheModestHeightToo) {
  Start();
  EXPECT_FALSE(Part<QWidget>(form, "pnlReport")->isVisible());
  form->Queue()->ShowReportPanel(nullptr);  // what a worker calls for a bad book
  ASSERT_TRUE(PumpUntil([&] { return Part<QWidget>(form, "pnlReport")->isVisible() && Part<QWidget>(form, "pnlReport")->height() == 150; }))
      << Part<QWidget>(form, "pnlReport")->height();
  EXPECT_GT(Part<TPageViewer>(form, "ImageEnView1")->height(), Part<QWidget>(form, "Panel4")->height() * 2 / 3);
}

// The splitters come back as the user left them; the statistics panel
// follows the "Show stats" setting alone, whatever View, Stats did last time.
TEST_F(LayoutGuiTest, SplittersComeBackAsTheUserLeftThemAndTheStatisticsFollowTheSetting) {
  Start({QStringLiteral("ShowConvResult=1")});
  ASSERT_TRUE(PumpUntil([&] { return Part<QWidget>(form, "pnlReport")->height() == 150; }));
  // The user drags the results up by 100 pixels and the tree 60 wider, and
  // opens the statistics from the View menu (the setting stays off).
  DragHandle(Part<QSplitter>(form, "SplitterReport"), 1, -100);
  EXPECT_EQ(Part<QWidget>(form, "pnlReport")->height(), 250);
  const int tree = Part<QWidget>(form, "pnlTreeView")->width();
  DragHandle(Part<QSplitter>(form, "Splitter1"), 1, 60);
  EXPECT_EQ(Part<QWidget>(form, "pnlTreeView")->width(), tree + 60);
  Part<QAction>(form, "Stats1")->trigger();
  EXPECT_TRUE(Part<QWidget>(form, "pnlStats")->isVisible());
  // Hiding and showing the results keeps the dragged height.
  Part<QAction>(form, "Viewconversionresults1")->trigger();
  Part<QAction>(form, "Viewconversionresults1")->trigger();
  ASSERT_TRUE(PumpUntil([&] { return Part<QWidget>(form, "pnlReport")->isVisible() && Part<QWidget>(form, "pnlReport")->height() == 250; }))
      << Part<QWidget>(form, "pnlReport")->height();
  form.reset();  // closes and saves

  TIniFile ini(IniFilePath());
  const QString section = TConfig::GetPositionString();
  EXPECT_TRUE(section.endsWith(QStringLiteral("-Positions")));
  EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("TreeViewWidth"), -1), tree + 60);
  EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("ReportHeight"), -1), 250);
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("Config"), QStringLiteral("ShowStats"), true));

  form = std::make_unique<TMainForm>(&prompts);
  form->resize(1100, 720);
  form->show();
  ASSERT_TRUE(PumpUntil([&] {
    return Part<QWidget>(form, "pnlReport")->height() == 250 && Part<QWidget>(form, "pnlTreeView")->width() == tree + 60;
  })) << Part<QWidget>(form, "pnlReport")->height() << " " << Part<QWidget>(form, "pnlTreeView")->width();
  EXPECT_FALSE(Part<QWidget>(form, "pnlStats")->isVisible());
  EXPECT_FALSE(Part<QTimer>(form, "TimerStats")->isActive());

  // "Show stats" ticked: the panel opens at the next start.
  Part<QAction>(form, "ShowStats1")->setChecked(true);
  form->Options()->ShowStats1Click();
  form.reset();
  form = std::make_unique<TMainForm>(&prompts);
  form->show();
  ASSERT_TRUE(PumpUntil([&] { return Part<QWidget>(form, "pnlStats")->isVisible(); }));
  EXPECT_TRUE(Part<QTimer>(form, "TimerStats")->isActive());
}

}  // namespace
