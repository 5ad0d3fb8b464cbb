#pragma once

// Helpers of the viewer's GUI tests: books of real WebP pages, mouse and
// key events for the stamp grid, and a window opened on a library.

#include <memory>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

class TDrawGrid;
class TMainForm;
class QTreeWidgetItem;

// A page of w x h pixels in a colour of its own with a dark mark in its
// top-left corner (so every rotation and mirror changes it).
QImage TestPage(int Seed, int w = 40, int h = 60);
// A book as this program writes it: pages 01.webp .. under the digit count
// of Pages, stored, with the program's comment; ExtraEntries are added
// deflated after the pages (name, content).
// A page that looks like a comic page: white paper, framed panels.
QImage ComicPage(int Seed, int w, int h);
// The same book from given page images.
void WriteWebpBookOf(const QString& Path, const QList<QImage>& Pages);
void WriteWebpBook(const QString& Path, int Pages, int w = 40, int h = 60,
                   const QList<std::pair<QString, QByteArray>>& ExtraEntries = {});
// Entry names and contents of a ZIP file.
QStringList EntryNames(const QString& Path);
std::vector<QByteArray> EntryContents(const QString& Path);
// The size of page Index of a book, decoded.
QSize PageSize(const QString& Path, int Index);

// A left click (with modifiers) or a right click on stamp Index.
void ClickStamp(TDrawGrid* Grid, int Index, Qt::KeyboardModifiers Modifiers = Qt::NoModifier,
                Qt::MouseButton Button = Qt::LeftButton);
// Press and release of a key on the grid.
void PressKey(TDrawGrid* Grid, int Key);

// A left click (with modifiers) on a node of the folder tree.
void ClickNode(QTreeWidgetItem* Node, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);

// The tree node of a file, or none.
QTreeWidgetItem* NodeOf(TMainForm* Form, const QString& Path);
// Selects the node of Path and waits until the viewer shows its first page.
bool OpenInViewer(TMainForm* Form, const QString& Path, int TimeoutMs = 10000);
