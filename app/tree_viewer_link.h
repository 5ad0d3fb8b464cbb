#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "app/tree_controller.h"
#include "app/viewer_controller.h"

class TConfig;
class TFolderTree;
class TMainForm;
class TOptionsController;
class TQueueController;

// What the folder tree and the viewer ask of the window, in one place: the
// tree's selection opens the viewer book, the viewer reaches the selected
// book, the watch, the queue and the settings, and the tree reports its
// root and its log lines. Owned by the window, which outlives it; the
// controllers it names are the window's and are looked up when used.
class TTreeViewerLink final : public IViewerHost, public ITreeHost {
 public:
  struct TParts {
    TMainForm* Window = nullptr;
    TFolderTree* TreeView = nullptr;
    std::function<void()> CaptionChanged;
    std::function<void(const QString&)> Log;
  };

  explicit TTreeViewerLink(const TParts& Parts) : FParts(Parts) {}

  // The viewer controller, once it exists.
  void SetViewer(TViewerController* Viewer) { FViewer = Viewer; }
  // The window is closing: the viewer starts nothing new.
  void SetClosing(bool Closing) { FClosing = Closing; }
  // The tree's selection changed: a single book opens in the viewer.
  void OpenSelected();

  // IViewerHost
  void ViewerProgress(QObject* Sender, int32_t ID, int32_t Pos, int32_t Max, const QString& Msg) override;
  bool BeginOwnWrites() override;
  void EndOwnWrites(bool Previous) override;
  int64_t FreeSpaceTemp() const override;
  bool ViewerClosing() const override { return FClosing; }
  TConfig* ViewerConfig() const override;
  QString CurrentBookPath() const override;
  void CurrentBookRenamed(const QString& Name) override;
  bool QueueCurrentBook(TImgOperations Operations) override;
  void BookWritten(const QString& Path) override;
  void ViewerStatesChanged() override;
  // ITreeHost
  TConversionService* Service() const override;
  void TreeRootChanged() override;
  void TreeLog(const QString& Line) override;

 private:
  TParts FParts;
  TViewerController* FViewer = nullptr;
  bool FClosing = false;
};
