#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

#include "app/command_table.h"

class ILog;
class IUserPrompts;
class IViewerHost;
class QTimer;
class QWidget;
class TConversionService;
class TProgressView;
class TQueueView;
class TReportView;
class TTreeController;
struct TConversionSettings;

// The conversion queue's controller: owns the conversion service, hands its
// events to the progress strips, the results and the folder tree, keeps the
// statistics panel and runs the queue's commands (queue size, remove a
// waiting book, add a book, show the statistics). Main thread only.
class TQueueController : public QObject {
  Q_OBJECT

 public:
  // The widgets the queue works on, lent by the window.
  struct TParts {
    QWidget* Window = nullptr;  // the parent of dialogs; holds the actions
    TQueueView* Stats = nullptr;
    TReportView* Report = nullptr;
    TProgressView* Progress = nullptr;
    QTimer* TimerStats = nullptr;
  };

  // Everything given is borrowed and outlives the controller.
  TQueueController(const TParts& Parts, TTreeController* Tree, IViewerHost* ViewerHost, IUserPrompts* Prompts,
                   TCommandRunner Run, QObject* Parent);
  ~TQueueController() override;

  void AddCommands(TCommandTable& Commands);

  // Builds the pipeline (Settings' events are the controller's own).
  void Start(const TConversionSettings& Settings, std::shared_ptr<ILog> Log);
  // Stops and frees the pipeline; the service is null afterwards.
  void Stop();
  TConversionService* Service() const { return FService.get(); }

  void WorkerProgress(QObject* Sender, int32_t ProgressID, int32_t Pos, int32_t Max, const QString& Msg);
  int ProgressCount() const;
  // What a strip's Cancel button calls for this reporter; empty when the
  // reporter cannot be cancelled.
  std::function<void()> CancelHandlerFor(QObject* Sender) const;
  void ShowReportPanel(QObject* Sender);
  void ShowStatsPanel(bool Visible);
  void TimerStatsTimer();
  // Before the queue's popup menu opens: only a waiting book can go.
  void PopupMenuQueuePopup();
  QStringList JobFilenames() const;

 private:
  void SetQueueSize(int Size);
  void RemoveFromList();
  void AddToQueue();

  TParts FParts;
  TTreeController* FTree;     // borrowed
  IViewerHost* FViewerHost;   // borrowed
  IUserPrompts* FPrompts;     // borrowed
  TCommandRunner FRun;
  std::unique_ptr<TConversionService> FService;  // the pipeline; null once stopped
};
