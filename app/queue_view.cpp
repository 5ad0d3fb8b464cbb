/*
 * Builds the statistics panel hidden and fills it in Refresh from a conversion service: the
 * waiting books by kind, the queued file names and one line per encoding worker. The queue list is
 * rebuilt only when its count changes, the worker list on every call.
 */
#include "app/queue_view.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/ui_format.h"
#include "engine/conversion_service.h"
#include "engine/job_pool.h"
#include "engine/thread_data_item.h"
#include "engine/thread_data_pool.h"
#include "foundation/ui_strings.h"

TQueueView::TQueueView(QWidget* Parent)
    : QWidget(Parent),
      lblFilesInQueue(new QLabel(this)),
      Label1(new QLabel(QStringLiteral("Files in queue (right click to remove) :"), this)),
      lbQueue(new QListWidget(this)),
      lbConvThreads(new QListWidget(this)) {
  setObjectName(QStringLiteral("pnlStats"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 0);
  layout->setSpacing(2);
  lblFilesInQueue->setObjectName(QStringLiteral("lblFilesInQueue"));
  Label1->setObjectName(QStringLiteral("Label1"));
  lbQueue->setObjectName(QStringLiteral("lbQueue"));
  lbQueue->setContextMenuPolicy(Qt::CustomContextMenu);
  lbQueue->setMaximumHeight(140);
  // Also runs after a rebuild, when the list picks a new current row.
  connect(lbQueue, &QListWidget::currentRowChanged, this, [this](int row) {
    // The line's whole text as its tool tip (long paths are cut in the list).
    if (row >= 0) lbQueue->setToolTip(lbQueue->item(row)->text());
  });
  lbConvThreads->setObjectName(QStringLiteral("lbConvThreads"));
  lbConvThreads->setMaximumHeight(64);
  layout->addWidget(lblFilesInQueue);
  layout->addWidget(Label1);
  layout->addWidget(lbQueue);
  layout->addWidget(lbConvThreads);
  setVisible(false);
}

void TQueueView::Refresh(TConversionService& Service) {
  TJobPool& jobs = Service.Jobs();
  TThreadDataPool& pool = Service.DataPool();
  // Zero-initialised, so the label shows zeros if Stats leaves a count unset.
  int nbZip = 0, nbRar = 0, nbPdf = 0;
  jobs.Stats(nbZip, nbRar, nbPdf);
  lblFilesInQueue->setText(UiFormat(SFilesToProcess, {nbZip, nbRar, nbPdf}));

  const int count = jobs.Count();
  // A list whose count has not changed is kept as is, so its selection and scroll position survive
  // the refresh.
  if (lbQueue->count() != count) {
    lbQueue->setUpdatesEnabled(false);
    lbQueue->clear();
    lbQueue->addItems(jobs.JobFilenames());
    lbQueue->setUpdatesEnabled(true);
  }
  lbConvThreads->setUpdatesEnabled(false);
  lbConvThreads->clear();
  for (int i = 0; i < pool.PoolSize(); ++i) {
    int nbIn = 0, nbOut = 0;
    // A worker with no data item still gets a line, with 0 images.
    if (TThreadDataItem* queue = pool.GetPool(i)) queue->Stats(nbIn, nbOut);
    // Workers are numbered from 1: the first pool slot shows as worker 1.
    lbConvThreads->addItem(UiFormat(SImagesAwaiting, {i + 1, nbIn}));
  }
  lbConvThreads->setUpdatesEnabled(true);
}
