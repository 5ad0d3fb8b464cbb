/*
 * Helpers for the viewer GUI tests: page images drawn from a seed, WebP books written as zip files
 * with stored page entries and the book comment, readers of those books' entries and page sizes,
 * and clicks and key presses sent straight to the grid and the tree as synthetic events. The book
 * writers need a WebP encoder and throw when there is none. The click helpers scroll their target
 * into view first, because they work from the target's rectangle on screen. OpenInViewer ties
 * these together: it finds a node by path, makes it current and pumps events until the viewer
 * shows the page.
 */
#include "viewer_gui_support.h"

#include <map>
#include <tuple>

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>

#include "app/draw_grid.h"
#include "app/folder_tree.h"
#include "app/main_form.h"
#include "engine/cbz.h"
#include "foundation/zip_file.h"
#include "gui_test_support.h"

namespace {
// Drops every log line, so the encoder and TCbz get a log without printing anything.
class TSilentLog : public ILog {
 public:
  void Log(const QString&) override {}
  void SetActive(bool) override {}
};
}  // namespace

// The fill hue is (Seed * 29) % 360, so seed 2 gives hue 58. The black block in the top-left
// corner keeps the page from being one flat colour.
QImage TestPage(int Seed, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor::fromHsv((Seed * 29) % 360, 200, 230));
  QPainter p(&img);
  p.fillRect(0, 0, w / 4, h / 5, Qt::black);
  return img;
}

// With w = 800 the margin m is 50. There are three rows of height (h - 4m) / 3. A row has one or
// two panels, chosen by the parity of row + Seed, so neighbouring rows and seeds alternate.
QImage ComicPage(int Seed, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const int m = w / 16;
  const int rowH = (h - 4 * m) / 3;
  for (int row = 0; row < 3; ++row) {
    const int cols = 1 + (row + Seed) % 2;
    const int colW = (w - (cols + 1) * m) / cols;
    for (int c = 0; c < cols; ++c) {
      const QRect panel(m + c * (colW + m), m + row * (rowH + m), colW, rowH);
      p.fillRect(panel, QColor::fromHsv((Seed * 47 + row * 70 + c * 25) % 360, 60, 235));
      // The pen is never thinner than 2 pixels, even on narrow pages.
      p.setPen(QPen(Qt::black, std::max(2, w / 150)));
      p.drawRect(panel);
      p.setBrush(QColor::fromHsv((Seed * 47 + row * 70) % 360, 140, 150));
      p.drawEllipse(panel.center(), panel.width() / 6, panel.height() / 4);
      p.setBrush(Qt::white);
      p.drawRoundedRect(QRect(panel.left() + m / 2, panel.top() + m / 2, panel.width() / 2, panel.height() / 5), 8, 8);
      p.setBrush(Qt::NoBrush);
    }
  }
  return img;
}

void WriteWebpBookOf(const QString& Path, const QList<QImage>& Pages) {
  auto log = std::make_shared<TSilentLog>();
  TZipFile zip;
  zip.Open(Path, zmWrite);
  // The width of the page numbers comes from the page count, so 12 pages give "01.webp" to
  // "12.webp" and the names sort in page order.
  const int digits = int(QString::number(Pages.size()).size());
  for (int i = 0; i < Pages.size(); ++i) {
    std::optional<QByteArray> webp = ConvertBitmapToStream(Pages[i], QString(), log);
    // An empty result means the bitmap could not be encoded as WebP, and the book would be missing
    // pages.
    if (!webp) throw std::runtime_error("no WebP encoder");
    zip.Add(*webp, QStringLiteral("%1.webp").arg(i + 1, digits, 10, QLatin1Char('0')), TZipFile::kStored);
  }
  zip.SetComment(BookComment());
  zip.Close();
}

void WriteWebpBook(const QString& Path, int Pages, int w, int h,
                   const QList<std::pair<QString, QByteArray>>& ExtraEntries) {
  auto log = std::make_shared<TSilentLog>();
  TZipFile zip;
  zip.Open(Path, zmWrite);
  // Extra entries count toward the digits too, so 9 pages plus 1 extra entry give two-digit names.
  const int digits = int(QString::number(Pages + ExtraEntries.size()).size());
  // Encoded pages are kept for the next book: every encoder run costs.
  static std::map<std::tuple<int, int, int>, QByteArray> encoded;
  for (int i = 1; i <= Pages; ++i) {
    QByteArray& webp = encoded[{i, w, h}];
    // operator[] inserts an empty array for a new key, so an empty value means the page has not
    // been encoded yet.
    if (webp.isEmpty()) {
      std::optional<QByteArray> made = ConvertBitmapToStream(TestPage(i, w, h), QString(), log);
      if (!made) throw std::runtime_error("no WebP encoder");
      webp = *made;
    }
    zip.Add(webp, QStringLiteral("%1.webp").arg(i, digits, 10, QLatin1Char('0')), TZipFile::kStored);
  }
  // Extra entries come after the pages, under their own names, and are compressed, unlike the
  // stored pages.
  for (const auto& e : ExtraEntries) zip.Add(e.second, e.first, TZipFile::kDeflate);
  zip.SetComment(BookComment());
  zip.Close();
}

QStringList EntryNames(const QString& Path) {
  TZipFile zip;
  zip.Open(Path, zmRead);
  QStringList names = zip.FileNames();
  zip.Close();
  return names;
}

std::vector<QByteArray> EntryContents(const QString& Path) {
  TZipFile zip;
  zip.Open(Path, zmRead);
  std::vector<QByteArray> out;
  for (int i = 0; i < zip.FileCount(); ++i) {
    QByteArray b;
    zip.Read(i, b);
    out.push_back(b);
  }
  zip.Close();
  return out;
}

QSize PageSize(const QString& Path, int Index) {
  TCbz book(std::make_shared<TSilentLog>(), QString(), -1, -1, nullptr);
  book.Open(Path, zmRead, nullptr, 0);
  std::optional<QImage> img = book.GetImage(Index);
  book.Close();
  // Gives an empty QSize when the page at Index could not be read.
  return img ? img->size() : QSize();
}

void ClickStamp(TDrawGrid* Grid, int Index, Qt::KeyboardModifiers Modifiers, Qt::MouseButton Button) {
  // In the horizontal stamp view the index is a column of row 0; otherwise it is a row of column
  // 0.
  Grid->scrollTo(Grid->model()->index(Grid->StampView() == tsvHoriz ? 0 : Index,
                                      Grid->StampView() == tsvHoriz ? Index : 0));
  const QPointF pos = Grid->StampRect(Index).center();
  const QPointF global = Grid->viewport()->mapToGlobal(pos);
  // The press lists Button among the held buttons. The release lists none, because the button has
  // just been let go.
  QMouseEvent press(QEvent::MouseButtonPress, pos, global, Button, Button, Modifiers);
  QApplication::sendEvent(Grid->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Button, Qt::NoButton, Modifiers);
  QApplication::sendEvent(Grid->viewport(), &release);
}

void PressKey(TDrawGrid* Grid, int Key) {
  QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
  QApplication::sendEvent(Grid, &press);
  QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier);
  QApplication::sendEvent(Grid, &release);
}

void ClickNode(QTreeWidgetItem* Node, Qt::KeyboardModifiers Modifiers) {
  QTreeWidget* tree = Node->treeWidget();
  tree->scrollToItem(Node);
  const QPointF pos = tree->visualItemRect(Node).center();
  const QPointF global = tree->viewport()->mapToGlobal(pos);
  QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Modifiers);
  QApplication::sendEvent(tree->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, Modifiers);
  QApplication::sendEvent(tree->viewport(), &release);
}

QTreeWidgetItem* NodeOf(TMainForm* Form, const QString& Path) {
  // Both sides are made absolute, so a relative or differently written path still finds its node.
  const QString wanted = QFileInfo(Path).absoluteFilePath();
  for (QTreeWidgetItemIterator it(Part<TFolderTree>(Form, "TreeView1")); *it; ++it)
    if (QFileInfo(TFolderTree::PathOf(*it)).absoluteFilePath() == wanted) return *it;
  return nullptr;
}

bool OpenInViewer(TMainForm* Form, const QString& Path, int TimeoutMs) {
  QTreeWidgetItem* node = NodeOf(Form, Path);
  if (!node) return false;
  // Clearing the selection first makes the new current node the only one selected.
  Part<TFolderTree>(Form, "TreeView1")->clearSelection();
  Part<TFolderTree>(Form, "TreeView1")->setCurrentItem(node);
  // The page counts as shown only once the viewer has a bitmap and the name label has text.
  return PumpUntil([&] { return Part<TPageViewer>(Form, "ImageEnView1")->HasBitmap() && !Part<QLabel>(Form, "pnlimgName")->text().isEmpty(); },
                   TimeoutMs);
}
