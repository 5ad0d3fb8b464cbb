// The conversion side of the main window: the job list, the book workers
// and their queues, the statistics panel, the progress strips and the
// conversion results.
#include <stdexcept>

#include <QPointer>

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
#include "engine/cbz.h"
#include "engine/cbz_worker_thread.h"
#include "engine/job_pool.h"
#include "engine/main_thread_call.h"
#include "engine/thread_data_item.h"
#include "engine/thread_data_pool.h"
#include "engine/thread_do_operations.h"
#include "foundation/log.h"
#include "foundation/ui_strings.h"

namespace {
// A finished book pumps the event loop at most this often.
constexpr qint64 kFileDonePumpMs = 3000;
}  // namespace

// ---------------------------------------------------------------------------
// Job list.

void TMainForm::AddJob(const QString& Filename, TArcType arcType, TImgOperations Operations) {
  if (FJobpool) FJobpool->AddJob(Filename, arcType, Operations);
}

bool TMainForm::FileInQueue(const QString& Filename) const { return FJobpool && FJobpool->FileInQueue(Filename); }

QStringList TMainForm::JobFilenames() const { return FJobpool ? FJobpool->JobFilenames() : QStringList(); }

// Books waiting for the page-operations thread are left alone by the tree.
bool TMainForm::IsInOperations(const QString& Path) const {
  return FOperationsList && FOperationsList->Contains(Path);
}

// ---------------------------------------------------------------------------
// Pools and workers.

void TMainForm::CreatePools() {
  // The pipeline's threads post their calls to this window.
  SetMainThreadContext(this);
  FJobpool = std::make_unique<TJobPool>(FLog);
  FThreadDataPool = std::make_unique<TThreadDataPool>(FTempPath, FConfig->QueueSize, FLog, FConfig->HighPerf);
  CreateWorkerThreads();

  FOperationsList = std::make_unique<TOperationList>();
  FOperationThread = std::make_unique<TThreadDoOperations>(
      FOperationsList.get(), FTempPath, [this](const QString& Filename, bool IsNew) {
        RunAction([&] { AddFileToTree(Filename, IsNew); });
      },
      FLog, [this](QObject* Sender, int32_t Id, int32_t Pos, int32_t Max, const QString& Msg) {
        WorkerProgress(Sender, Id, Pos, Max, Msg);
      });
  FOperationThread->SetOnError([this](const QString& Filename, const QString& Message) {
    MemoReport->appendPlainText(Filename + QStringLiteral(" : ") + Message);
    ShowReportPanel(nullptr);
  });
}

void TMainForm::FreePools() {
  if (FThreadDataPool) FThreadDataPool->Stop();
  if (FOperationsList) FOperationsList->Clear();
  if (FOperationThread) {
    FOperationThread->Terminate();
    FOperationThread.reset();  // joins; the thread never waits for this one
  }
  FOperationsList.reset();
  for (size_t i = 0; i < FWorkerThreads.size(); ++i) {
    FLog->Log(QStringLiteral("TCbzWorkerThread Stopping WorkerThread ") + QString::number(i + 1));
    FWorkerThreads[i]->Terminate();
  }
  // The workers post their calls without waiting for them, so waiting for
  // them here cannot deadlock; calls they left queued find no receiver
  // once the window is gone.
  for (auto& worker : FWorkerThreads) worker->WaitFor();
  FWorkerThreads.clear();
  FThreadDataPool.reset();  // stops the conversion threads, kills their programs
  FJobpool.reset();
}

int TMainForm::WorkerCount() const { return int(FWorkerThreads.size()); }

TCbzWorkerThread* TMainForm::WorkerThread(int Index) const {
  return Index >= 0 && Index < WorkerCount() ? FWorkerThreads[size_t(Index)].get() : nullptr;
}

int TMainForm::EncodingThreadCount() const { return FThreadDataPool ? FThreadDataPool->NbWorkers() : 0; }

void TMainForm::CreateWorkerThreads() {
  if (!FJobpool || !FThreadDataPool) return;
  while (int(FWorkerThreads.size()) < FConfig->QueueSize) {
    const int n = int(FWorkerThreads.size()) + 1;
    FLog->Log(QStringLiteral("TMainForm Creating WorkerThread ") + QString::number(n));
    while (FThreadDataPool->PoolSize() < n) FThreadDataPool->AddPool();
    FWorkerThreads.push_back(std::make_unique<TCbzWorkerThread>(
        FJobpool.get(), FThreadDataPool->GetPool(n - 1), FTempPath,
        [this](QObject* Sender, int32_t Id, int32_t Pos, int32_t Max, const QString& Msg) {
          WorkerProgress(Sender, Id, Pos, Max, Msg);
        },
        [this](const QString& Filename, bool IsNew) { RunAction([&] { WorkerFileDone(Filename, IsNew); }); },
        FLog, [this](const QString& Line) { MemoReport->appendPlainText(Line); },
        [this](QObject* Sender) { ShowReportPanel(Sender); }));
  }
}

void TMainForm::StopWorkerThreads(int Count) {
  while (int(FWorkerThreads.size()) > Count) {
    const int index = int(FWorkerThreads.size()) - 1;
    TCbzWorkerThread* worker = FWorkerThreads.back().get();
    const TJobPoolRec job = worker->CurJob();
    const bool requeue = job.Status == jsProcessing && !job.Filename.isEmpty();
    FLog->Log(QStringLiteral("TCbzWorkerThread Stopping WorkerThread ") + QString::number(index + 1));
    worker->Terminate();
    worker->WaitFor();
    FWorkerThreads.pop_back();
    if (TThreadDataItem* queue = FThreadDataPool->GetPool(index)) queue->Disable();
    // The interrupted book starts again with another worker (a move to the
    // trash it asked for is not carried over).
    if (requeue) FJobpool->AddJob(job.Filename, job.arcType, {opConvert});
  }
}

void TMainForm::QueueBigClick() {
  FConfig->QueueSize = 3;
  while (FThreadDataPool->PoolSize() < 3) FThreadDataPool->AddPool();
  CreateWorkerThreads();
}

void TMainForm::QueueNormalClick() {
  FConfig->QueueSize = 2;
  if (WorkerCount() < 3) {
    while (FThreadDataPool->PoolSize() < 2) FThreadDataPool->AddPool();
    CreateWorkerThreads();
  } else {
    StopWorkerThreads(2);
  }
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

std::function<void(QPushButton*)> TMainForm::CancelHandlerFor(QObject* Sender) const {
  if (FOperationThread && Sender == FOperationThread.get()) {
    QPointer<TThreadDoOperations> alive(FOperationThread.get());
    return [alive](QPushButton* Button) {
      if (alive) alive->Cancel(Button);
    };
  }
  for (const auto& worker : FWorkerThreads) {
    if (worker.get() != Sender) continue;
    // The strip may outlive the worker (a queue-size change): never call a
    // worker that is gone.
    QPointer<TCbzWorkerThread> alive(worker.get());
    return [alive](QPushButton* Button) {
      if (alive) alive->Cancel(Button);
    };
  }
  return {};
}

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
  if (!FJobpool || !FThreadDataPool) return;
  int nbZip = 0, nbRar = 0, nbPdf = 0;
  FJobpool->Stats(nbZip, nbRar, nbPdf);
  lblFilesInQueue->setText(UiFormat(SFilesToProcess, {nbZip, nbRar, nbPdf}));

  const int count = FJobpool->Count();
  if (lbQueue->count() != count) {
    lbQueue->setUpdatesEnabled(false);
    lbQueue->clear();
    lbQueue->addItems(JobFilenames());
    lbQueue->setUpdatesEnabled(true);
  }
  lbConvThreads->setUpdatesEnabled(false);
  lbConvThreads->clear();
  for (int i = 0; i < FThreadDataPool->PoolSize(); ++i) {
    int nbIn = 0, nbOut = 0;
    if (TThreadDataItem* queue = FThreadDataPool->GetPool(i)) queue->Stats(nbIn, nbOut);
    lbConvThreads->addItem(UiFormat(SImagesAwaiting, {i + 1, nbIn}));
  }
  lbConvThreads->setUpdatesEnabled(true);
}

void TMainForm::PopupMenuQueuePopup() {
  const int row = lbQueue->currentRow();
  bool waiting = false;
  if (FJobpool && row >= 0) {
    try {
      waiting = FJobpool->GetJobStatus(row) == jsWaiting;
    } catch (const std::out_of_range&) {
      waiting = false;  // the list changed since the last refresh
    }
  }
  Removefromlist1->setEnabled(waiting);
}

void TMainForm::Removefromlist1Click() {
  QListWidgetItem* item = lbQueue->currentItem();
  if (!item) return;
  if (FJobpool) FJobpool->DeleteJob(item->text());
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

void TMainForm::SetEngineSwitches() {
  SetCleanFilenamesOn(FConfig->CleanFilenames);
  SetCwebpParams(FConfig->CwebpParameters);
}

void TMainForm::SetPerfs(bool HighPerf) {
  if (FThreadDataPool) FThreadDataPool->SetPerfs(HighPerf);
}

QString CleanerRulesFile() { return TCbz::FilenameCleaningConfigFile(); }
