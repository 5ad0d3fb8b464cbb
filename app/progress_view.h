#pragma once

// The progress strips at the bottom of the main window: one per running
// task (a book worker, the page operations, the folder search, a command),
// the newest on top. A reporter that can be cancelled gets a Cancel button
// whose action the owner gives.

#include <cstdint>
#include <functional>

#include <QHash>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// One strip: a label, a bar and, for tasks that can be cancelled, a Cancel
// button. The strip's panel owns the others.
struct TProgressRec {
  QWidget* FPanel = nullptr;
  QLabel* FLabel = nullptr;
  QProgressBar* FProgressBar = nullptr;
  QPushButton* FButton = nullptr;
};

class TProgressView : public QWidget {
 public:
  // What a strip's Cancel button calls for a reporter; an empty function
  // when the reporter cannot be cancelled.
  using TCancelFor = std::function<std::function<void()>(QObject* Sender)>;

  TProgressView(QWidget* Parent, TCancelFor CancelFor);

  // Strips are made only between Start and Stop (the window's life).
  void Start();
  void Stop();
  // Shows Msg and Pos of Max on the reporter's strip, made on first use;
  // Pos = Max = 0 removes the strip.
  void Report(QObject* Sender, int32_t ProgressID, int32_t Pos, int32_t Max, const QString& Msg);
  int Count() const { return int(FStrips.size()); }
  const QHash<int32_t, TProgressRec>& Strips() const { return FStrips; }

 private:
  TProgressRec* Strip(int32_t ProgressID, QObject* Sender);

  TCancelFor FCancelFor;
  QVBoxLayout* FLayout;
  QHash<int32_t, TProgressRec> FStrips;
  bool FAlive = false;
  int FHeight = 0;  // the label's height, from the window's font at Start
};
