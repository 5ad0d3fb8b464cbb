#pragma once

#include <QRect>
#include <QWidget>

#include "foundation/config.h"

// A window's placement as the settings read and change it: the normal
// (not maximized) bounds and the maximized state. Borrows the window.
class TWindowPlacement final : public IFormPlacement {
 public:
  explicit TWindowPlacement(QWidget* Window) : FWindow(Window) {}

  QRect Bounds() const override { return FWindow->isMaximized() ? FWindow->normalGeometry() : FWindow->geometry(); }
  void SetBounds(const QRect& bounds) override {
    if (bounds.width() > 0 && bounds.height() > 0) FWindow->setGeometry(bounds);
  }
  bool IsMaximized() const override { return FWindow->isMaximized(); }
  void Maximize() override { FWindow->setWindowState(FWindow->windowState() | Qt::WindowMaximized); }

 private:
  QWidget* FWindow;
};
