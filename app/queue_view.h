#pragma once

// The statistics panel beside the folder tree: the books waiting by kind,
// the queue's books and, per book worker, the pages awaiting encoding.
// Filled from the conversion service on each refresh.

#include <QWidget>

class QLabel;
class QListWidget;
class TConversionService;

class TQueueView : public QWidget {
 public:
  explicit TQueueView(QWidget* Parent);

  // Reads the queue and the encoding pool of Service.
  void Refresh(TConversionService& Service);
  // The list of queued books (its context menu belongs to the window).
  QListWidget* Queue() const { return lbQueue; }

 private:
  QLabel* lblFilesInQueue;
  QLabel* Label1;
  QListWidget* lbQueue;
  QListWidget* lbConvThreads;
};
