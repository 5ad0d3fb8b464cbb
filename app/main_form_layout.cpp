// The main window's layout: its panels, the statistics panel, the actions
// and the menus.
#include "app/main_form.h"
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
constexpr int kCheckVersionIntervalMs = 900000;  // 15 minutes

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

QAction* TMainForm::NewAction(const char* Name, const QString& Caption, const std::function<void()>& Handler) {
  auto* a = new QAction(Caption, this);
  a->setObjectName(QLatin1String(Name));
  if (Handler) connect(a, &QAction::triggered, this, [this, Handler] { RunAction(Handler); });
  return a;
}

QAction* TMainForm::NewCheckItem(const char* Name, const QString& Caption, const std::function<void()>& Handler) {
  QAction* a = NewAction(Name, Caption, Handler);
  a->setCheckable(true);
  return a;
}

void TMainForm::BuildLayout() {
  auto* central = new QWidget(this);
  auto* rootLayout = new QVBoxLayout(central);
  rootLayout->setContentsMargins(4, 4, 4, 0);
  rootLayout->setSpacing(2);

  Splitter1 = new QSplitter(Qt::Horizontal, central);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);

  // Left: search box, tree, statistics.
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
    if (btnSearch->isEnabled()) RunAction([this] { btnSearchClick(); });
  });
  connect(btnSearch, &QPushButton::clicked, this, [this] { RunAction([this] { btnSearchClick(); }); });
  left->addWidget(Panel3);

  TreeView1 = new TFolderTree(
      this, [this](QTreeWidgetItem* Target) { return TreeView1DragOver(Target); },
      [this](QTreeWidgetItem* Target) { RunAction([this, Target] { TreeView1DragDrop(Target); }); });
  TreeView1->setParent(pnlTreeView);
  left->addWidget(TreeView1, 1);
  pnlStats = new TQueueView(pnlTreeView);
  left->addWidget(pnlStats);

  // Right: page name and buttons, then the viewer with the results under
  // it and the stamp grid beside it.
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

  Splitter1->addWidget(pnlTreeView);
  Splitter1->addWidget(right);
  Splitter1->setStretchFactor(1, 1);
  rootLayout->addWidget(Splitter1, 1);

  // Progress strips stand at the bottom, the newest on top.
  pnlProgress = new TProgressView(central, [this](QObject* Sender) { return CancelHandlerFor(Sender); });
  rootLayout->addWidget(pnlProgress);
  setCentralWidget(central);

  TimerCaption = new QTimer(this);
  TimerCaption->setObjectName(QStringLiteral("TimerCaption"));
  TimerCaption->setInterval(kCaptionIntervalMs);
  connect(TimerCaption, &QTimer::timeout, this, [this] { UpdateCaption(); });
  TimerStats = new QTimer(this);
  TimerStats->setObjectName(QStringLiteral("TimerStats"));
  TimerStats->setInterval(kStatsIntervalMs);
  connect(TimerStats, &QTimer::timeout, this, [this] { RunAction([this] { TimerStatsTimer(); }); });
  TimerCheckVersion = new QTimer(this);
  TimerCheckVersion->setObjectName(QStringLiteral("TimerCheckVersion"));
  TimerCheckVersion->setInterval(kCheckVersionIntervalMs);
  connect(TimerCheckVersion, &QTimer::timeout, this, [this] { CheckForUpdate(); });
  TimerCheckVersion->start();

  FNetwork = new QNetworkAccessManager(this);
  resize(1100, 720);
}

void TMainForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));

  ActionChooseFolder = NewAction("ActionChooseFolder", QStringLiteral("Choose folder"),
                                 [this] { ActionChooseFolderExecute(); });
  ActionChooseFolder->setShortcut(QKeySequence::Open);
  ActionSetDefaultPath = NewAction("ActionSetDefaultPath", QStringLiteral("Set as default path"),
                                   [this] { ActionSetDefaultPathExecute(); });
  ActionRefresh = NewAction("ActionRefresh", QStringLiteral("Refresh"), [this] { ActionRefreshExecute(); });
  ActionRefresh->setShortcut(QKeySequence::Refresh);
  ActionCollapsenodes = NewAction("ActionCollapsenodes", QStringLiteral("Collapse nodes"),
                                  [this] { ActionCollapsenodesExecute(); });
  ActionExpandNodes = NewAction("ActionExpandNodes", QStringLiteral("Expand Nodes"),
                                [this] { ActionExpandNodesExecute(); });
  ActionCreateFolder = NewAction("ActionCreateFolder", QStringLiteral("Create Folder"),
                                 [this] { ActionCreateFolderExecute(); });
  ActionDeleteFile = NewAction("ActionDeleteFile", QStringLiteral("Delete file"),
                               [this] { ActionDeleteFileExecute(); });
  ActionCwebpParameters = NewAction("ActionCwebpParameters", QStringLiteral("Cwebp Parameters"),
                                    [this] { ActionCwebpParametersExecute(); });
  ActionCleanFilenameConfig = NewAction("ActionCleanFilenameConfig", QStringLiteral("Filename cleaner Config"),
                                        [this] { ActionCleanFilenameConfigExecute(); });
  Quit1 = NewAction("Quit1", QStringLiteral("Quit"), [this] { close(); });
  Quit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));

  QMenu* file = bar->addMenu(QStringLiteral("File"));
  file->menuAction()->setObjectName(QStringLiteral("File1"));
  file->addAction(ActionChooseFolder);
  file->addAction(ActionSetDefaultPath);
  file->addSeparator();
  file->addAction(Quit1);
  connect(file, &QMenu::aboutToShow, this, [this] { UpdateActionStates(); });

  QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
  edit->menuAction()->setObjectName(QStringLiteral("Edit1"));
  // The page actions fill this menu; it stays out of the bar while empty.
  edit->menuAction()->setVisible(!edit->isEmpty());
  connect(edit, &QMenu::aboutToShow, this, [this] { UpdateActionStates(); });

  QMenu* view = bar->addMenu(QStringLiteral("View"));
  view->menuAction()->setObjectName(QStringLiteral("View1"));
  Stats1 = NewAction("Stats1", QStringLiteral("Stats"), [this] { ShowStatsPanel(true); });
  Stats1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  Viewconversionresults1 = NewAction("Viewconversionresults1", QStringLiteral("Conversion results"),
                                     [this] { pnlReport->setVisible(pnlReport->isHidden()); });
  view->addAction(Stats1);
  view->addAction(Viewconversionresults1);

  QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
  tools->menuAction()->setObjectName(QStringLiteral("Tools1"));
  SetTempFolder1 = NewAction("SetTempFolder1", QStringLiteral("Set Temp Folder"), [this] { SetTempFolder1Click(); });
  tools->addAction(SetTempFolder1);

  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  options->menuAction()->setObjectName(QStringLiteral("Options1"));
  AutoConvertPdf1 = NewCheckItem("AutoConvertPdf1", QStringLiteral("Auto Convert Pdf"),
                                 [this] { AutoConvertPdf1Click(); });
  Moveoriginaltotrash1 = NewCheckItem("Moveoriginaltotrash1", QStringLiteral("Move original to trash"),
                                      [this] { Moveoriginaltotrash1Click(); });
  CleanFilenames1 = NewCheckItem("CleanFilenames1", QStringLiteral("Clean Filenames"),
                                 [this] { CleanFilenames1Click(); });
  WatchFileSystem1 = NewCheckItem("WatchFileSystem1", QStringLiteral("Watch FileSystem"),
                                  [this] { WatchFileSystem1Click(); });
  Logtofile1 = NewCheckItem("Logtofile1", QStringLiteral("Log to file"), [this] { Logtofile1Click(); });
  ShowStats1 = NewCheckItem("ShowStats1", QStringLiteral("Show stats"), [this] { ShowStats1Click(); });
  Showconversionresults1 = NewCheckItem("Showconversionresults1", QStringLiteral("Show conversion results"),
                                        [this] { Showconversionresults1Click(); });
  High1 = NewCheckItem("High1", QStringLiteral("High"), [this] { PerfChangeClick(); });
  Normal1 = NewCheckItem("Normal1", QStringLiteral("Normal"), [this] { PerfChangeClick(); });
  auto* perfGroup = new QActionGroup(this);
  perfGroup->addAction(High1);
  perfGroup->addAction(Normal1);
  QueueBig = NewCheckItem("QueueBig", QStringLiteral("Big"), [this] { QueueBigClick(); });
  QueueNormal = NewCheckItem("QueueNormal", QStringLiteral("Normal"), [this] { QueueNormalClick(); });
  QueueSmall = NewCheckItem("QueueSmall", QStringLiteral("Small"), [this] { QueueSmallClick(); });
  auto* queueGroup = new QActionGroup(this);
  queueGroup->addAction(QueueBig);
  queueGroup->addAction(QueueNormal);
  queueGroup->addAction(QueueSmall);

  options->addAction(AutoConvertPdf1);
  options->addAction(Moveoriginaltotrash1);
  options->addAction(CleanFilenames1);
  options->addAction(ActionCleanFilenameConfig);
  options->addSeparator();
  options->addAction(WatchFileSystem1);
  options->addAction(Logtofile1);
  options->addAction(ShowStats1);
  options->addAction(Showconversionresults1);
  options->addSeparator();
  QMenu* perf = options->addMenu(QStringLiteral("Performances"));
  perf->menuAction()->setObjectName(QStringLiteral("Performances1"));
  perf->addAction(High1);
  perf->addAction(Normal1);
  QMenu* queue = options->addMenu(QStringLiteral("Conversion Queue size"));
  queue->menuAction()->setObjectName(QStringLiteral("ConversionQueuesize1"));
  queue->addAction(QueueBig);
  queue->addAction(QueueNormal);
  queue->addAction(QueueSmall);
  options->addAction(ActionCwebpParameters);

  QMenu* help = bar->addMenu(QStringLiteral("?"));
  help->menuAction()->setObjectName(QStringLiteral("N1"));
  About1 = NewAction("About1", QStringLiteral("About"), [this] { About1Click(); });
  help->addAction(About1);

  // Popup menus.
  PopupMenuTreeView = new QMenu(this);
  PopupMenuTreeView->setObjectName(QStringLiteral("PopupMenuTreeView"));
  PopupMenuTreeView->addAction(ActionRefresh);
  PopupMenuTreeView->addSeparator();
  PopupMenuTreeView->addAction(ActionCollapsenodes);
  PopupMenuTreeView->addAction(ActionExpandNodes);
  PopupMenuTreeView->addSeparator();
  PopupMenuTreeView->addAction(ActionCreateFolder);
  PopupMenuTreeView->addAction(ActionDeleteFile);
  TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    UpdateActionStates();
    PopupMenuTreeView->popup(TreeView1->viewport()->mapToGlobal(pos));
  });

  PopupMenuQueue = new QMenu(this);
  PopupMenuQueue->setObjectName(QStringLiteral("PopupMenuQueue"));
  Removefromlist1 = NewAction("Removefromlist1", QStringLiteral("Remove from list"),
                              [this] { Removefromlist1Click(); });
  Addtoqueue1 = NewAction("Addtoqueue1", QStringLiteral("Add to queue"), [this] { Addtoqueue1Click(); });
  PopupMenuQueue->addAction(Removefromlist1);
  PopupMenuQueue->addAction(Addtoqueue1);
  connect(pnlStats->Queue(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    PopupMenuQueuePopup();
    PopupMenuQueue->popup(pnlStats->Queue()->viewport()->mapToGlobal(pos));
  });
}
