#pragma once

// Shortcuts typed as a user types them, for the GUI tests (which link
// QTest).

#include <QTest>
#include <QWidget>

// Types Key with Modifiers into Widget, then lets go of every modifier.
// QTest takes the modifiers of its last key event for the application's
// keyboard state, and its release of the Ctrl key still carries Ctrl: left
// so, every later test of the process would click with Ctrl held.
inline void TypeShortcut(QWidget* Widget, Qt::Key Key, Qt::KeyboardModifiers Modifiers) {
  QTest::keyClick(Widget, Key, Modifiers);
  QTest::keyRelease(Widget, Qt::Key_Control, Qt::NoModifier);
}
