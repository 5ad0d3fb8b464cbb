#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "app/command_table.h"
#include "engine/engine_settings.h"

class ILog;
class IUserPrompts;
class QWidget;
class TActionsView;
class TConfig;
class TQueueController;
class TTreeController;
class TViewerController;

// The "Options" menu's commands and the temporary folder: keeps the menu's
// checks and the settings in step, hands the engine's settings to the
// conversion service and the viewer book, and owns the program's private
// temporary folder. A child of the window; main thread only.
class TOptionsController : public QObject {
  Q_OBJECT

 public:
  // What the options reach; all borrowed from the window, which outlives
  // the controller. CaptionChanged runs when the caption's facts change.
  struct TParts {
    QWidget* Window = nullptr;
    QWidget* Report = nullptr;  // the results panel
    IUserPrompts* Prompts = nullptr;
    TTreeController* Tree = nullptr;
    TQueueController* Queue = nullptr;
    TViewerController* Viewer = nullptr;
    std::function<void()> CaptionChanged;
  };

  TOptionsController(const TParts& Parts, QObject* Parent);

  // The actions exist after the menus are built, the settings and the log
  // once the window reads them.
  void SetActions(TActionsView* Actions) { FActions = Actions; }
  void SetConfig(TConfig* Config, std::shared_ptr<ILog> Log);
  void AddCommands(TCommandTable& Commands);

  // The menu's checks and the results panel as the settings say.
  void ApplyFromConfig();
  // Makes the private temporary folder below the configured one (the
  // system's when that cannot be made), after finishing the book
  // replacements a killed run left and removing stale private folders.
  void PrepareTempFolder();
  const QString& TempPath() const { return FTempPath; }
  int64_t FreeSpaceTemp() const;
  // Starts the conversion queue with the settings.
  void StartQueue();

  // The engine's settings as the options give them; SetEngineSwitches
  // hands them to the service and the viewer book.
  TEngineSettings EngineSettings() const;
  void SetEngineSwitches();

  void ShowStats1Click();

 private:
  void Showconversionresults1Click();
  void PerfChangeClick();
  void ActionCleanFilenameConfigExecute();
  void ActionCwebpParametersExecute();
  void SetTempFolder1Click();
  void About1Click();

  TParts FParts;
  TActionsView* FActions = nullptr;
  TConfig* FConfig = nullptr;
  std::shared_ptr<ILog> FLog;
  QString FTempPath;
};
