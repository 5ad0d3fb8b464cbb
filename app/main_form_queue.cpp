// The conversion side of the main window: the job list, the book workers
// and their queues, the statistics panel, the progress strips and the
// conversion results.
#include <thread>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/main_form.h"
#include "app/main_form_internal.h"
#include "app/ui_format.h"
#include "app/user_prompts.h"
#include "foundation/app_folders.h"
#include "foundation/log.h"
#include "foundation/ui_strings.h"

namespace {
// A finished book pumps the event loop at most this often.
constexpr qint64 kFileDonePumpMs = 3000;
}  // namespace

// ---------------------------------------------------------------------------
// Job list.

void TMainForm::AddJob(const QString& Filename, TArcType arcType, TImgOperations Operations) {
  if (FileInQueue(Filename)) return;
  FLog->Log(QStringLiteral("TJobPool Job added : ") + Filename);
  FPendingJobs.push_back({Filename, arcType, Operations});
}

bool TMainForm::FileInQueue(const QString& Filename) const {
  for (const TPendingJob& job : FPendingJobs)
    if (job.Filename == Filename) return true;
  return false;
}

QStringList TMainForm::JobFilenames() const {
  QStringList out;
  for (const TPendingJob& job : FPendingJobs) out << job.Filename;
  return out;
}

bool TMainForm::IsInOperations(const QString& Path) const { return false; }

// ---------------------------------------------------------------------------
// Pools and workers.

void TMainForm::CreatePools() {
  FQueueCount = 0;
  CreateWorkerThreads();
}

void TMainForm::FreePools() { StopWorkerThreads(0); }

int TMainForm::WorkerCount() const { return FQueueCount; }

int TMainForm::EncodingThreadCount() const {
  int n = int(std::thread::hardware_concurrency());
  if (FConfig && !FConfig->HighPerf) n /= 2;
  return n == 0 ? 2 : n;
}

void TMainForm::CreateWorkerThreads() {
  while (FQueueCount < FConfig->QueueSize) {
    ++FQueueCount;
    FLog->Log(QStringLiteral("TMainForm Creating WorkerThread ") + QString::number(FQueueCount));
  }
}

void TMainForm::StopWorkerThreads(int Count) {
  while (FQueueCount > Count) {
    FLog->Log(QStringLiteral("TCbzWorkerThread Stopping WorkerThread ") + QString::number(FQueueCount));
    --FQueueCount;
  }
}

void TMainForm::QueueBigClick() {
  FConfig->QueueSize = 3;
  CreateWorkerThreads();
}

void TMainForm::QueueNormalClick() {
  FConfig->QueueSize = 2;
  if (WorkerCount() < 3) CreateWorkerThreads();
  else StopWorkerThreads(2);
}

void TMainForm::QueueSmallClick() {
  FConfig->QueueSize = 1;
  if (WorkerCount() > 1) StopWorkerThreads(1);
}

// ---------------------------------------------------------------------------
// Progress strips.

void TMainForm::WorkerProgress(QObject* Sender, int32_t ProgressID, int32_t Pos, int32_t Max, const QString& Msg) {
  if (Pos == 0 && Max == 0) {
    auto it = FProgress.find(ProgressID);
    if (it != FProgress.end()) {
      delete it->FPanel;
      FProgress.erase(it);
    }
    return;
  }
  TProgressRec* rec = GetProgressRec(ProgressID, Sender);
  if (!rec) return;
  if (rec->FLabel->text() != Msg) {
    rec->FLabel->setText(Msg);
    rec->FLabel->repaint();
  }
  if (rec->FProgressBar->maximum() != Max) {
    rec->FProgressBar->setMaximum(Max);
    // A new task of a cancellable reporter gives its button back.
    if (Pos == 0 && Max == 1 && rec->FButton) rec->FButton->setEnabled(true);
  }
  if (rec->FProgressBar->value() != Pos) rec->FProgressBar->setValue(Pos);
  rec->FProgressBar->repaint();
}

TProgressRec* TMainForm::GetProgressRec(int32_t ProgressID, QObject* Sender) {
  if (!FProgressAlive) return nullptr;
  auto it = FProgress.find(ProgressID);
  if (it != FProgress.end()) return &it.value();

  setUpdatesEnabled(false);
  TProgressRec rec;
  rec.FPanel = new QWidget(pnlProgress);
  rec.FPanel->setObjectName(QStringLiteral("pnlProgress%1").arg(ProgressID));
  auto* row = new QHBoxLayout(rec.FPanel);
  row->setContentsMargins(2, 0, 2, 0);
  rec.FLabel = new QLabel(rec.FPanel);
  rec.FLabel->setTextFormat(Qt::PlainText);
  rec.FLabel->setMinimumWidth(1);
  rec.FProgressBar = new QProgressBar(rec.FPanel);
  rec.FProgressBar->setFixedWidth(qMax(80, width() / 4));
  rec.FProgressBar->setTextVisible(false);
  rec.FProgressBar->setMinimum(0);
  rec.FProgressBar->setMaximum(0);
  row->addWidget(rec.FLabel, 1);
  row->addWidget(rec.FProgressBar);
  if (std::function<void(QPushButton*)> cancel = CancelHandlerFor(Sender)) {
    rec.FButton = new QPushButton(SCancel, rec.FPanel);
    rec.FButton->setMinimumWidth(rec.FButton->fontMetrics().horizontalAdvance(SCancel) + 20);
    QPushButton* button = rec.FButton;
    connect(button, &QPushButton::clicked, this, [cancel, button] { cancel(button); });
    row->addSpacing(10);
    row->addWidget(rec.FButton);
  }
  rec.FPanel->setFixedHeight(qMax(FprogressHeight, rec.FProgressBar->sizeHint().height()) + 4);
  // The newest strip stands above the others.
  FProgressLayout->insertWidget(0, rec.FPanel);
  setUpdatesEnabled(true);
  return &FProgress.insert(ProgressID, rec).value();
}

std::function<void(QPushButton*)> TMainForm::CancelHandlerFor(QObject* Sender) const { return {}; }

// ---------------------------------------------------------------------------
// Finished books, results, statistics.

void TMainForm::WorkerFileDone(const QString& Filename, bool IsNew) {
  AddFileToTree(Filename, IsNew);
  if (!FLastUPdate.isValid() || FLastUPdate.elapsed() > kFileDonePumpMs) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FLastUPdate.start();
  }
}

void TMainForm::ShowReportPanel(QObject*) { pnlReport->setVisible(true); }

void TMainForm::ShowStatsPanel(bool Visible) {
  pnlStats->setVisible(Visible);
  if (Visible) {
    TimerStatsTimer();
    TimerStats->start();
  } else {
    TimerStats->stop();
  }
}

void TMainForm::TimerStatsTimer() {
  int nbZip = 0, nbRar = 0, nbPdf = 0;
  for (const TPendingJob& job : FPendingJobs) {
    if (job.arcType == arcZip) ++nbZip;
    else if (job.arcType == arcRar) ++nbRar;
    else if (job.arcType == arcPdf) ++nbPdf;
  }
  lblFilesInQueue->setText(UiFormat(SFilesToProcess, {nbZip, nbRar, nbPdf}));

  const int count = int(FPendingJobs.size());
  if (lbQueue->count() != count) {
    lbQueue->setUpdatesEnabled(false);
    lbQueue->clear();
    lbQueue->addItems(JobFilenames());
    lbQueue->setUpdatesEnabled(true);
  }
  lbConvThreads->setUpdatesEnabled(false);
  lbConvThreads->clear();
  for (int i = 0; i < WorkerCount(); ++i) lbConvThreads->addItem(UiFormat(SImagesAwaiting, {i + 1, 0}));
  lbConvThreads->setUpdatesEnabled(true);
}

void TMainForm::PopupMenuQueuePopup() {
  const int row = lbQueue->currentRow();
  Removefromlist1->setEnabled(row >= 0 && row < int(FPendingJobs.size()));
}

void TMainForm::Removefromlist1Click() {
  QListWidgetItem* item = lbQueue->currentItem();
  if (!item) return;
  const QString name = item->text();
  std::erase_if(FPendingJobs, [&](const TPendingJob& j) { return j.Filename == name; });
}

void TMainForm::Addtoqueue1Click() {
  if (!FPrompts) return;
  const QString file = FPrompts->OpenFileName(
      this, QStringLiteral("Cbz files|*.cbz|Zip files|*.zip|Rar files|*.rar|Cbr files|*.cbr|Pdf files|*.pdf"));
  if (file.isEmpty()) return;
  const TArcType kind = ArcTypeOfFile(file);
  if (kind != arcUnknown) AddJob(file, kind, {opConvert});
}

void TMainForm::PopupMenuReportPopup() {
  const bool any = !MemoReport->document()->isEmpty();
  Clear1->setEnabled(any);
  Copy1->setEnabled(any);
}

// ---------------------------------------------------------------------------
// Settings the book engine reads.

void TMainForm::SetEngineSwitches() {}

void TMainForm::SetPerfs(bool HighPerf) {}

QString CleanerRulesFile() { return ConfigFolder() + QStringLiteral("/FilenameCleaningConfig.xml"); }
