#pragma once

#include <QString>

#include "app/command_table.h"
#include "app/tree_controller.h"

class QAction;
class QTreeWidgetItem;

// The folder tree's own commands: choose the root folder and keep it as
// the default, refresh, collapse and expand the current node, create a
// folder, delete a book, the search box and drag and drop of a book onto a
// folder. Works on the tree through its controller. Main thread only.
class TTreeCommands {
 public:
  // Everything given is borrowed and outlives the commands.
  TTreeCommands(TTreeController& Tree, const TTreeController::TParts& Parts, ITreeHost* Host,
                IViewerHost* ViewerHost, TViewerController* Viewer, IUserPrompts* Prompts);

  void AddCommands(TCommandTable& Commands);

  // Asks for the root folder and fills the tree from it.
  void ChooseFolder();
  // Selects the first folder whose path holds the search box's text.
  void Search();
  bool DragOver(QTreeWidgetItem* Target) const;
  void DragDrop(QTreeWidgetItem* Target);

 private:
  void CollapseNodes();
  void ExpandNodes();
  void CreateFolder();
  void DeleteFile();

  TTreeController& FTree;
  TTreeController::TParts FParts;
  ITreeHost* FHost;            // borrowed
  IViewerHost* FViewerHost;    // borrowed
  TViewerController* FViewer;  // borrowed
  IUserPrompts* FPrompts;      // borrowed
  QString FLastFolderAnswer;   // kept for the next "Create Folder"
};

// The window's action Name; throws std::logic_error when it has none.
QAction* TreeAction(const QWidget* Window, const char* Name);
