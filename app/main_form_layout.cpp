// The main window's layout: its panels and the statistics panel.
#include "app/main_form.h"
#include "app/queue_controller.h"
#include "app/queue_view.h"
#include "app/report_view.h"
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
constexpr int kCaptionIntervalMs = 5000;
constexpr int kStatsIntervalMs = 500;

// Calls OnShow, once the events of the moment are handled, whenever the
// watched widget is shown.
class TShowWatcher : public QObject {
 public:
  TShowWatcher(QWidget* Watched, std::function<void()> OnShow) : QObject(Watched), FOnShow(std::move(OnShow)) {
    Watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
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

  Splitter1 = new QSplitter(Qt::Horizontal, central);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);

  BuildTreePanel();

  QWidget* right = BuildViewerPanel();

  Splitter1->addWidget(pnlTreeView);
  Splitter1->addWidget(right);
  Splitter1->setStretchFactor(1, 1);
  rootLayout->addWidget(Splitter1, 1);

  // Progress strips stand at the bottom, the newest on top.
  pnlProgress = new TProgressView(central, [this](QObject* Sender) { return FQueue->CancelHandlerFor(Sender); });
  rootLayout->addWidget(pnlProgress);
  setCentralWidget(central);

  TimerCaption = new QTimer(this);
  TimerCaption->setObjectName(QStringLiteral("TimerCaption"));
  TimerCaption->setInterval(kCaptionIntervalMs);
  connect(TimerCaption, &QTimer::timeout, this, [this] { UpdateCaption(); });
  TimerStats = new QTimer(this);
  TimerStats->setObjectName(QStringLiteral("TimerStats"));
  TimerStats->setInterval(kStatsIntervalMs);
  connect(TimerStats, &QTimer::timeout, this, [this] { RunAction([this] { FQueue->TimerStatsTimer(); }); });
  resize(1100, 720);
}

// The left side: search box, tree, statistics.
void TMainForm::BuildTreePanel() {
  pnlTreeView = new QWidget(Splitter1);
  pnlTreeView->setObjectName(QStringLiteral("pnlTreeView"));
  auto* left = new QVBoxLayout(pnlTreeView);
  left->setContentsMargins(0, 0, 0, 0);
  Panel3 = new QWidget(pnlTreeView);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  auto* searchRow = new QHBoxLayout(Panel3);
  searchRow->setContentsMargins(0, 0, 0, 0);
  edtSearch = new QLineEdit(Panel3);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setClearButtonEnabled(true);
  btnSearch = new QPushButton(QStringLiteral("Search"), Panel3);
  btnSearch->setObjectName(QStringLiteral("btnSearch"));
  btnSearch->setEnabled(false);
  searchRow->addWidget(edtSearch, 1);
  searchRow->addWidget(btnSearch);
  connect(edtSearch, &QLineEdit::textChanged, this,
          [this](const QString& t) { btnSearch->setEnabled(!t.isEmpty()); });
  connect(edtSearch, &QLineEdit::returnPressed, this, [this] {
    if (btnSearch->isEnabled()) RunAction([this] { FTree->Search(); });
  });
  connect(btnSearch, &QPushButton::clicked, this, [this] { RunAction([this] { FTree->Search(); }); });
  left->addWidget(Panel3);

  TreeView1 = new TFolderTree(
      this, [this](QTreeWidgetItem* Target) { return FTree->DragOver(Target); },
      [this](QTreeWidgetItem* Target) { RunAction([this, Target] { FTree->DragDrop(Target); }); });
  TreeView1->setParent(pnlTreeView);
  left->addWidget(TreeView1, 1);
  pnlStats = new TQueueView(pnlTreeView);
  left->addWidget(pnlStats);
}

// The right side: page name and buttons, then the viewer with the results
// under it and the stamp grid beside it.
QWidget* TMainForm::BuildViewerPanel() {
  auto* right = new QWidget(Splitter1);
  right->setObjectName(QStringLiteral("pnlRight"));
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  Panel2 = new QWidget(right);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* bar = new QHBoxLayout(Panel2);
  bar->setContentsMargins(0, 0, 0, 0);
  pnlimgName = new QLabel(Panel2);
  pnlimgName->setObjectName(QStringLiteral("pnlimgName"));
  pnlimgName->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  pnlimgName->setMinimumHeight(edtSearch->sizeHint().height());
  bar->addWidget(pnlimgName, 1);
  rightLayout->addWidget(Panel2);

  auto* viewRow = new QSplitter(Qt::Horizontal, right);
  viewRow->setObjectName(QStringLiteral("Splitter2"));
  Panel4 = new QWidget(viewRow);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  auto* viewLayout = new QVBoxLayout(Panel4);
  viewLayout->setContentsMargins(0, 0, 0, 0);
  auto* viewSplit = new QSplitter(Qt::Vertical, Panel4);
  viewSplit->setObjectName(QStringLiteral("SplitterReport"));
  viewSplit->setChildrenCollapsible(false);
  SplitterReport = viewSplit;
  ImageEnView1 = new TPageViewer(viewSplit);
  ImageEnView1->setObjectName(QStringLiteral("ImageEnView1"));
  ImageEnView1->setBackgroundBrush(QColor(0x3c, 0x3c, 0x3c));  // pages stand out on a neutral grey
  ImageEnView1->setFrameShape(QFrame::StyledPanel);
  ImageEnView1->setScene(new QGraphicsScene(ImageEnView1));
  pnlReport = new TReportView(viewSplit);
  // A bigger window gives its room to the page; the results keep their
  // height, which the user sets with the splitter between the two.
  viewSplit->setStretchFactor(0, 1);
  viewSplit->setStretchFactor(1, 0);
  FReportHeight = kReportHeight;
  new TShowWatcher(pnlReport, [this] { PlaceReportPanel(); });
  connect(viewSplit, &QSplitter::splitterMoved, this, [this] {
    if (!pnlReport->isHidden()) FReportHeight = pnlReport->height();
  });
  viewLayout->addWidget(viewSplit);

  DrawGrid1 = new TDrawGrid(viewRow);
  DrawGrid1->setObjectName(QStringLiteral("DrawGrid1"));
  DrawGrid1->setColumnCount(1);
  DrawGrid1->horizontalHeader()->setVisible(false);
  DrawGrid1->verticalHeader()->setVisible(false);
  DrawGrid1->setFixedWidth(kStampCellWidth + 5 + DrawGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  DrawGrid1->setVisible(false);
  viewRow->setStretchFactor(0, 1);
  rightLayout->addWidget(viewRow, 1);
  return right;
}
