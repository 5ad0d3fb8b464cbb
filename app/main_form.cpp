#include "app/main_form.h"

#include <exception>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStorageInfo>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/draw_grid.h"
#include "app/form_wait.h"
#include "app/ui_format.h"
#include "app/user_prompts.h"
#include "engine/book_swap.h"
#include "engine/cbz.h"
#include "engine/cbz_worker_thread.h"
#include "engine/job_pool.h"
#include "engine/conversion_service.h"
#include "engine/thread_data_pool.h"
#include "engine/thread_do_operations.h"
#include "foundation/app_folders.h"
#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/log.h"
#include "foundation/sh_change_notify.h"
#include "foundation/software_version.h"
#include "foundation/thread_search_files.h"
#include "foundation/ui_strings.h"

namespace {
constexpr int kCaptionIntervalMs = 5000;
constexpr int kStatsIntervalMs = 500;
constexpr int kCheckVersionIntervalMs = 900000;  // 15 minutes
constexpr int kLogRotationMb = 10;
constexpr int kTreeViewWidth = 358;
constexpr int kReportHeight = 150;     // the results panel's default height: a few lines
constexpr int kMinReportHeight = 40;
constexpr int kMinPageViewHeight = 120;  // the page view never shrinks below this for the results
const QString kTreeViewWidthKey = QStringLiteral("TreeViewWidth");
const QString kReportHeightKey = QStringLiteral("ReportHeight");
const QString kStatsVisibleKey = QStringLiteral("StatsVisible");
const QString kConfigSection = QStringLiteral("Config");
constexpr int kStampCellWidth = 120;   // the stamp grid's column width
constexpr int kStampCellHeight = 160;  // and row height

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
// Creation: the constructor's own statements, then the form's creation.

TMainForm::TMainForm(IUserPrompts* Prompts, QWidget* Parent) : QMainWindow(Parent), FPrompts(Prompts) {
  setObjectName(QStringLiteral("MainForm"));
  BuildLayout();
  BuildMenus();
  BuildViewer();  // the viewer's part

  // Only these two settings are needed before the log and the watch exist.
  const QString ini = IniFilePath();
  TIniFile iniFile(ini);
  const bool logToFile = iniFile.ReadBool(kConfigSection, QStringLiteral("LogToFile"), false);
  FWatchFS = iniFile.ReadBool(kConfigSection, QStringLiteral("WatchFS"), true);
  FUpdateUrl = iniFile.ReadString(kConfigSection, QStringLiteral("UpdateURL"), QString()).trimmed();
  FDownloadUrl = iniFile.ReadString(kConfigSection, QStringLiteral("DownloadURL"), QString()).trimmed();

  FLog = CreateLog(LogFilePath(), logToFile, kLogRotationMb);
  FIgnoreNotifications = false;
  FClosing = false;
  FLog->Log(QStringLiteral("Stripvault Started."));
  FormCreate();
}

void TMainForm::FormCreate() {
  FLog->Log(QStringLiteral("Stripvault Form created."));
  LoadLanguageFile(SLanguageAbbrev);
  // The update check goes first: its call is queued before the tree fill's.
  QMetaObject::invokeMethod(this, [this] { WMCheckVersion(); }, Qt::QueuedConnection);

  FprogressHeight = fontMetrics().height() + 2;
  FProgressAlive = true;
  FBusy = false;
  FInFill = false;

  FConfig = TConfig::Load(IniFilePath(), this);
  {
    // The splitters and the statistics panel as the user left them.
    TIniFile iniFile(IniFilePath());
    const QString section = TConfig::GetPositionString();
    FTreeViewWidth = qMax(0, iniFile.ReadInteger(section, kTreeViewWidthKey, kTreeViewWidth));
    FReportHeight = qMax(kMinReportHeight, iniFile.ReadInteger(section, kReportHeightKey, kReportHeight));
    FStatsShownAtClose = iniFile.ReadBool(section, kStatsVisibleKey, false);
    Splitter1->setSizes({FTreeViewWidth, qMax(200, this->width() - FTreeViewWidth)});
  }

  SetFPath(FConfig->DefaultPath);
  if (!FPath.isEmpty()) {
    QMetaObject::invokeMethod(this, [this] { WMFillTree(); }, Qt::QueuedConnection);
  } else {
    // Nothing to show yet: ask for a root folder once the window is up.
    QMetaObject::invokeMethod(
        this, [this] { RunAction([this] { ActionChooseFolderExecute(); }); }, Qt::QueuedConnection);
  }

  ApplyOptionsFromConfig();
  SetStampView();  // the viewer's part

  // The temporary folder: the setting when it can be made, else the
  // system's. The program keeps a private folder below it.
  if (!FConfig->TempPath.isEmpty() && !QFileInfo(FConfig->TempPath).isDir()) {
    if (!QDir().mkpath(FConfig->TempPath)) FConfig->TempPath.clear();
  }
  SetTempFolderBase(FConfig->TempPath);
  // Book replacements that a killed run left half done are finished or
  // undone before the tree decides anything about those books.
  SetBookSwapNoteFolder(LogFolder() + QStringLiteral("/PendingBooks"));
  RecoverBookSwaps(BookSwapNoteFolder(), FLog);
  // Private folders of runs that were killed hold nothing anyone needs.
  for (const QString& stale : RemoveStaleTempFolders())
    FLog->Log(QStringLiteral("Stripvault stale temporary folder removed : ") + stale);
  try {
    FTempPath = GetTempFolder();
  } catch (const std::exception& e) {
    FLog->Log(QStringLiteral("Stripvault temporary folder : ") + QString::fromUtf8(e.what()));
    FTempPath = QDir::tempPath() + QLatin1Char('/');
  }

  CreatePools();
  // The watch follows the root folder; it starts once a root is known.
  if (FWatchFS) StartWatch();

  TimerCaption->start();
  CreateViewerBook();
  UpdateCaption();
}

void TMainForm::CreateViewerBook() {
  // A stamp fits its grid cell with a small margin.
  zf = std::make_unique<TCbz>(FLog, FTempPath, kStampCellWidth - 5, kStampCellHeight - 5,
                              [this](int32_t ProgressID, int32_t Index) { StampReady(ProgressID, Index); });
  zf->SetEngineSettings(EngineSettings());
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TMainForm::FormShow() {
  // The setting, or the panel opened from the View menu last time.
  ShowStatsPanel(FConfig->ShowStats || FStatsShownAtClose);
  UpdateActionStates();
  // The window has its size once the events of the showing are handled.
  QMetaObject::invokeMethod(this, [this] { RestoreSplitters(); }, Qt::QueuedConnection);
}

void TMainForm::RestoreSplitters() {
  if (FClosing) return;
  const int total = Splitter1->width() - Splitter1->handleWidth();
  if (total > 0) {
    const int tree = qBound(0, FTreeViewWidth, qMax(0, total - 200));
    Splitter1->setSizes({tree, total - tree});
  }
  PlaceReportPanel();
}

void TMainForm::PlaceReportPanel() {
  if (!SplitterReport || pnlReport->isHidden()) return;
  const int total = SplitterReport->height() - SplitterReport->handleWidth();
  if (total <= 0) return;
  // The page keeps the room: the results never take it below its minimum.
  const int most = qMax(0, total - kMinPageViewHeight);
  const int height = qBound(qMin(kMinReportHeight, most), FReportHeight, most);
  SplitterReport->setSizes({total - height, height});
}

void TMainForm::WMFillTree() {
  if (!FPath.isEmpty() && QFileInfo(FPath).isDir()) FillTree(FPath);
}

void TMainForm::WMCheckVersion() { CheckForUpdate(); }

// ---------------------------------------------------------------------------
// Shut-down.

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  if (!FClosing) FormClose();
  event->accept();
}

bool TMainForm::FormCloseQuery() { return !FBusy; }

void TMainForm::FormClose() {
  if (FReaderMode) ActionNormalExecute();  // the viewer's part
  FClosing = true;
  FFormWait = new TFormWait(nullptr);
  FFormWait->setAttribute(Qt::WA_QuitOnClose, false);
  FFormWait->show();
  FFormWait->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  // The search reports through calls that wait for this thread: joining it
  // here is safe (its wait ends on Terminate) and nothing of it outlives
  // the window.
  if (FThreadSearchFiles) {
    FThreadSearchFiles->Terminate();
    FThreadSearchFiles->WaitFor();
  }
  if (FUpdateReply) FUpdateReply->abort();
  FreePools();
  TimerStats->stop();
  TimerCaption->stop();
  TimerCheckVersion->stop();
  // Everything has stopped: the box must not keep the application alive
  // once the window is gone.
  FFormWait->hide();
}

void TMainForm::FormDestroy() {
  // Strips are children of the window; only the bookkeeping goes here.
  FProgressAlive = false;
  FProgress.clear();
  FTreeViewPaths.clear();
  zf.reset();
  if (FConfig) {
    try {
      FConfig->Save(IniFilePath(), this);
      TIniFile iniFile(IniFilePath());
      const QString section = TConfig::GetPositionString();
      iniFile.WriteInteger(section, kTreeViewWidthKey, pnlTreeView->width());
      if (!pnlReport->isHidden()) FReportHeight = pnlReport->height();
      iniFile.WriteInteger(section, kReportHeightKey, FReportHeight);
      iniFile.WriteBool(section, kStatsVisibleKey, !pnlStats->isHidden());
    } catch (const std::exception& e) {
      FLog->Log(QStringLiteral("Stripvault.OnException : ") + QString::fromUtf8(e.what()));
    }
  }
  FConfig.reset();
  FIgnores.clear();
  FLog->Log(QStringLiteral("Stripvault Form Destroyed.."));
}

TMainForm::~TMainForm() {
  // A window destroyed without being closed still stops everything first.
  if (!FClosing) FormClose();
  ReleaseSearchThread();
  FormDestroy();
  FLog->Log(QStringLiteral("Stripvault Stopped.."));
  FLog.reset();
  delete FFormWait.data();
  StopWatch();
}

// ---------------------------------------------------------------------------
// Placement (for the settings).

QRect TMainForm::Bounds() const { return isMaximized() ? normalGeometry() : geometry(); }

void TMainForm::SetBounds(const QRect& bounds) {
  if (bounds.width() > 0 && bounds.height() > 0) setGeometry(bounds);
}

bool TMainForm::IsMaximized() const { return isMaximized(); }

void TMainForm::Maximize() { setWindowState(windowState() | Qt::WindowMaximized); }

// ---------------------------------------------------------------------------
// Caption, errors.

void TMainForm::UpdateCaption() {
  const QString version = SoftwareVersionFromFile(QCoreApplication::applicationFilePath())->ToString();
  const QString name = QStringLiteral("Stripvault (") + version + QLatin1Char(')');
  setWindowTitle(UiFormat(SCaptionFormat, {name, FPath, FTempPath, qlonglong(FreeSpaceTemp() / 1048576),
                                           EncodingThreadCount()}));
}

int64_t TMainForm::FreeSpaceTemp() const {
  QStorageInfo info(FTempPath);
  return info.isValid() ? info.bytesAvailable() : 0;
}

void TMainForm::AppException(const QString& Message) {
  try {
    if (FLog) FLog->Log(QStringLiteral("Stripvault.OnException : ") + Message);
    if (FPrompts) FPrompts->ShowInfo(this, SErrorOccurred + QStringLiteral("\r\n") + Message);
  } catch (...) {
    // The handler of last resort never throws.
  }
}

void TMainForm::RunAction(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const std::exception& e) {
    AppException(QString::fromUtf8(e.what()));
  } catch (...) {
    AppException(QStringLiteral("Unknown error"));
  }
}

TMainForm::TFileWriteScope::TFileWriteScope(TMainForm* Form) : FForm(Form), FPrevious(Form->FIgnoreNotifications) {
  FForm->FIgnoreNotifications = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

TMainForm::TFileWriteScope::~TFileWriteScope() {
  // inotify delivers the program's own changes after the write returned:
  // hand them to the watch now, while they are still ignored.
  if (FForm->FNotifier) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  FForm->FIgnoreNotifications = FPrevious;
  QApplication::restoreOverrideCursor();
}

void TMainForm::SetFPath(const QString& Path) {
  QString p = Path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  FPath = p;
}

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

  TreeView1 = new TFolderTree(this);
  TreeView1->setParent(pnlTreeView);
  left->addWidget(TreeView1, 1);
  BuildStatsPanel(pnlTreeView);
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
  pnlReport = new QWidget(viewSplit);
  pnlReport->setObjectName(QStringLiteral("pnlReport"));
  auto* reportLayout = new QVBoxLayout(pnlReport);
  reportLayout->setContentsMargins(0, 0, 0, 0);
  MemoReport = new QPlainTextEdit(pnlReport);
  MemoReport->setObjectName(QStringLiteral("MemoReport"));
  MemoReport->setReadOnly(true);
  MemoReport->setContextMenuPolicy(Qt::CustomContextMenu);
  reportLayout->addWidget(MemoReport);
  pnlReport->setVisible(false);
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
  pnlProgress = new QWidget(central);
  pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
  FProgressLayout = new QVBoxLayout(pnlProgress);
  FProgressLayout->setContentsMargins(0, 0, 0, 2);
  FProgressLayout->setSpacing(1);
  rootLayout->addWidget(pnlProgress);
  setCentralWidget(central);

  TimerCaption = new QTimer(this);
  TimerCaption->setInterval(kCaptionIntervalMs);
  connect(TimerCaption, &QTimer::timeout, this, [this] { UpdateCaption(); });
  TimerStats = new QTimer(this);
  TimerStats->setInterval(kStatsIntervalMs);
  connect(TimerStats, &QTimer::timeout, this, [this] { RunAction([this] { TimerStatsTimer(); }); });
  TimerCheckVersion = new QTimer(this);
  TimerCheckVersion->setInterval(kCheckVersionIntervalMs);
  connect(TimerCheckVersion, &QTimer::timeout, this, [this] { CheckForUpdate(); });
  TimerCheckVersion->start();

  FNetwork = new QNetworkAccessManager(this);
  resize(1100, 720);
}

void TMainForm::BuildStatsPanel(QWidget* Parent) {
  pnlStats = new QWidget(Parent);
  pnlStats->setObjectName(QStringLiteral("pnlStats"));
  auto* layout = new QVBoxLayout(pnlStats);
  layout->setContentsMargins(0, 4, 0, 0);
  layout->setSpacing(2);
  lblFilesInQueue = new QLabel(pnlStats);
  lblFilesInQueue->setObjectName(QStringLiteral("lblFilesInQueue"));
  Label1 = new QLabel(QStringLiteral("Files in queue (right click to remove) :"), pnlStats);
  Label1->setObjectName(QStringLiteral("Label1"));
  lbQueue = new QListWidget(pnlStats);
  lbQueue->setObjectName(QStringLiteral("lbQueue"));
  lbQueue->setContextMenuPolicy(Qt::CustomContextMenu);
  lbQueue->setMaximumHeight(140);
  connect(lbQueue, &QListWidget::currentRowChanged, this, [this](int row) {
    // The line's whole text as its tool tip (long paths are cut in the list).
    if (row >= 0) lbQueue->setToolTip(lbQueue->item(row)->text());
  });
  lbConvThreads = new QListWidget(pnlStats);
  lbConvThreads->setObjectName(QStringLiteral("lbConvThreads"));
  lbConvThreads->setMaximumHeight(64);
  layout->addWidget(lblFilesInQueue);
  layout->addWidget(Label1);
  layout->addWidget(lbQueue);
  layout->addWidget(lbConvThreads);
  pnlStats->setVisible(false);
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
  connect(lbQueue, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    PopupMenuQueuePopup();
    PopupMenuQueue->popup(lbQueue->viewport()->mapToGlobal(pos));
  });

  PopupMenuReport = new QMenu(this);
  PopupMenuReport->setObjectName(QStringLiteral("PopupMenuReport"));
  Clear1 = NewAction("Clear1", QStringLiteral("Clear"), [this] { MemoReport->clear(); });
  Copy1 = NewAction("Copy1", QStringLiteral("Copy to clipboard"), [this] {
    QApplication::clipboard()->setText(MemoReport->toPlainText());
  });
  PopupMenuReport->addAction(Clear1);
  PopupMenuReport->addAction(Copy1);
  connect(MemoReport, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    PopupMenuReportPopup();
    PopupMenuReport->popup(MemoReport->viewport()->mapToGlobal(pos));
  });
}
