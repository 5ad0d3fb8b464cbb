// The main window's layout: its panels and the statistics panel.
#include "app/main_form.h"
#include "app/queue_controller.h"
#include "app/queue_view.h"
#include "app/report_view.h"
#include "app/tree_commands.h"
#include "app/progress_view.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsView>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/draw_grid.h"
#include "app/main_form_internal.h"
#include "app/ui_format.h"
#include "foundation/ui_strings.h"

namespace {
// The caption refreshes every 5 seconds and the statistics every half second; the timers are only
// made here, not started.
constexpr int kCaptionIntervalMs = 5000;
constexpr int kStatsIntervalMs = 500;

// Calls OnShow, once the events of the moment are handled, whenever the
// watched widget is shown.
class TShowWatcher : public QObject {
 public:
  // The watcher is a child of the watched widget, so it is deleted together with it.
  TShowWatcher(QWidget* Watched, std::function<void()> OnShow) : QObject(Watched), FOnShow(std::move(OnShow)) {
    Watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // The call is queued so OnShow runs after the show has been processed and the widget has its
    // size; returning false lets the event reach the widget as usual.
    if (Event->type() == QEvent::Show && Watched == parent())
      QMetaObject::invokeMethod(this, [this] { FOnShow(); }, Qt::QueuedConnection);
    return false;
  }

 private:
  std::function<void()> FOnShow;
};
}  // namespace

// ---------------------------------------------------------------------------
// Layout.

void TMainForm::BuildLayout() {
  auto* central = new QWidget(this);
  auto* rootLayout = new QVBoxLayout(central);
  rootLayout->setContentsMargins(4, 4, 4, 0);
  rootLayout->setSpacing(2);

  // The splitter must exist before the two side panels, which take it as their parent.
  FParts.Splitter1 = new QSplitter(Qt::Horizontal, central);
  FParts.Splitter1->setObjectName(QStringLiteral("Splitter1"));
  FParts.Splitter1->setChildrenCollapsible(false);

  BuildTreePanel();

  // The tree panel is built first because the page-name label takes its minimum height from the
  // search box.
  QWidget* right = BuildViewerPanel();

  FParts.Splitter1->addWidget(FParts.pnlTreeView);
  FParts.Splitter1->addWidget(right);
  // Only the right side stretches: a wider window widens the viewer while the tree keeps its
  // width.
  FParts.Splitter1->setStretchFactor(1, 1);
  rootLayout->addWidget(FParts.Splitter1, 1);

  // Progress strips stand at the bottom, the newest on top.
  FParts.pnlProgress = new TProgressView(central, [this](QObject* Sender) { return FQueue->CancelHandlerFor(Sender); });
  rootLayout->addWidget(FParts.pnlProgress);
  setCentralWidget(central);

  FParts.TimerCaption = new QTimer(this);
  FParts.TimerCaption->setObjectName(QStringLiteral("TimerCaption"));
  FParts.TimerCaption->setInterval(kCaptionIntervalMs);
  connect(FParts.TimerCaption, &QTimer::timeout, this, [this] { UpdateCaption(); });
  FParts.TimerStats = new QTimer(this);
  FParts.TimerStats->setObjectName(QStringLiteral("TimerStats"));
  FParts.TimerStats->setInterval(kStatsIntervalMs);
  // Each statistics tick runs through RunAction like a command.
  connect(FParts.TimerStats, &QTimer::timeout, this, [this] { RunAction([this] { FQueue->TimerStatsTimer(); }); });
  resize(1100, 720);
}

// The left side: search box, tree, statistics.
void TMainForm::BuildTreePanel() {
  FParts.pnlTreeView = new QWidget(FParts.Splitter1);
  FParts.pnlTreeView->setObjectName(QStringLiteral("pnlTreeView"));
  auto* left = new QVBoxLayout(FParts.pnlTreeView);
  left->setContentsMargins(0, 0, 0, 0);
  FParts.Panel3 = new QWidget(FParts.pnlTreeView);
  FParts.Panel3->setObjectName(QStringLiteral("Panel3"));
  auto* searchRow = new QHBoxLayout(FParts.Panel3);
  searchRow->setContentsMargins(0, 0, 0, 0);
  FParts.edtSearch = new QLineEdit(FParts.Panel3);
  FParts.edtSearch->setObjectName(QStringLiteral("edtSearch"));
  FParts.edtSearch->setClearButtonEnabled(true);
  FParts.btnSearch = new QPushButton(QStringLiteral("Search"), FParts.Panel3);
  FParts.btnSearch->setObjectName(QStringLiteral("btnSearch"));
  // The button stays disabled while the box is empty, and Enter checks the same state, so an empty
  // search is never started.
  FParts.btnSearch->setEnabled(false);
  searchRow->addWidget(FParts.edtSearch, 1);
  searchRow->addWidget(FParts.btnSearch);
  connect(FParts.edtSearch, &QLineEdit::textChanged, this,
          [this](const QString& t) { FParts.btnSearch->setEnabled(!t.isEmpty()); });
  connect(FParts.edtSearch, &QLineEdit::returnPressed, this, [this] {
    if (FParts.btnSearch->isEnabled()) RunAction([this] { FTree->Commands().Search(); });
  });
  connect(FParts.btnSearch, &QPushButton::clicked, this, [this] { RunAction([this] { FTree->Commands().Search(); }); });
  left->addWidget(FParts.Panel3);

  // Drag-over asks the tree commands directly for its answer, while a drop runs as an action
  // through RunAction.
  FParts.TreeView1 = new TFolderTree(
      this, [this](QTreeWidgetItem* Target) { return FTree->Commands().DragOver(Target); },
      [this](QTreeWidgetItem* Target) { RunAction([this, Target] { FTree->Commands().DragDrop(Target); }); });
  // Made with the window as owner, the tree is moved into the left panel so its layout places it.
  FParts.TreeView1->setParent(FParts.pnlTreeView);
  left->addWidget(FParts.TreeView1, 1);
  FParts.pnlStats = new TQueueView(FParts.pnlTreeView);
  left->addWidget(FParts.pnlStats);
}

// The right side: page name and buttons, then the viewer with the results
// under it and the stamp grid beside it.
QWidget* TMainForm::BuildViewerPanel() {
  auto* right = new QWidget(FParts.Splitter1);
  right->setObjectName(QStringLiteral("pnlRight"));
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  FParts.Panel2 = new QWidget(right);
  FParts.Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* bar = new QHBoxLayout(FParts.Panel2);
  bar->setContentsMargins(0, 0, 0, 0);
  FParts.pnlimgName = new QLabel(FParts.Panel2);
  FParts.pnlimgName->setObjectName(QStringLiteral("pnlimgName"));
  FParts.pnlimgName->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  FParts.pnlimgName->setMinimumHeight(FParts.edtSearch->sizeHint().height());
  bar->addWidget(FParts.pnlimgName, 1);
  rightLayout->addWidget(FParts.Panel2);

  auto* viewRow = new QSplitter(Qt::Horizontal, right);
  viewRow->setObjectName(QStringLiteral("Splitter2"));
  FParts.Panel4 = new QWidget(viewRow);
  FParts.Panel4->setObjectName(QStringLiteral("Panel4"));
  auto* viewLayout = new QVBoxLayout(FParts.Panel4);
  viewLayout->setContentsMargins(0, 0, 0, 0);
  auto* viewSplit = new QSplitter(Qt::Vertical, FParts.Panel4);
  viewSplit->setObjectName(QStringLiteral("SplitterReport"));
  viewSplit->setChildrenCollapsible(false);
  FParts.SplitterReport = viewSplit;
  FParts.ImageEnView1 = new TPageViewer(viewSplit);
  FParts.ImageEnView1->setObjectName(QStringLiteral("ImageEnView1"));
  FParts.ImageEnView1->setBackgroundBrush(QColor(0x3c, 0x3c, 0x3c));  // pages stand out on a neutral grey
  FParts.ImageEnView1->setFrameShape(QFrame::StyledPanel);
  FParts.ImageEnView1->setScene(new QGraphicsScene(FParts.ImageEnView1));
  FParts.pnlReport = new TReportView(viewSplit);
  // A bigger window gives its room to the page; the results keep their
  // height, which the user sets with the splitter between the two.
  viewSplit->setStretchFactor(0, 1);
  viewSplit->setStretchFactor(1, 0);
  // Each time the results panel is shown FSizes places it, and dragging the splitter records the
  // height the user chose.
  new TShowWatcher(FParts.pnlReport, [this] { FSizes.PlaceReport(); });
  connect(viewSplit, &QSplitter::splitterMoved, this, [this] { FSizes.NoteReportHeight(); });
  viewLayout->addWidget(viewSplit);

  FParts.DrawGrid1 = new TDrawGrid(viewRow);
  FParts.DrawGrid1->setObjectName(QStringLiteral("DrawGrid1"));
  FParts.DrawGrid1->setColumnCount(1);
  FParts.DrawGrid1->horizontalHeader()->setVisible(false);
  FParts.DrawGrid1->verticalHeader()->setVisible(false);
  // Fixed width is one stamp column plus a small margin and the scroll bar, e.g. 120 + 5 + 16 =
  // 141 pixels for a 16-pixel scroll bar.
  FParts.DrawGrid1->setFixedWidth(kStampCellWidth + 5 + FParts.DrawGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  // The stamp grid starts hidden.
  FParts.DrawGrid1->setVisible(false);
  // Only the viewer column stretches; the stamp grid keeps its fixed width.
  viewRow->setStretchFactor(0, 1);
  rightLayout->addWidget(viewRow, 1);
  return right;
}
