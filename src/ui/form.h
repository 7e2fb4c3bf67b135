// A top-level window with a destroy event. The OpenGL controls it holds release
// their rendering contexts first, so the window's own destroy handler runs with no
// context left.
#pragma once

#include <QMainWindow>
#include <functional>

#include "viewers/gl_window.h"

namespace arvenor {

class TForm : public QMainWindow {
 public:
  using QMainWindow::QMainWindow;
  ~TForm() override { DoDestroy(); }

  // Runs once when the window is destroyed, before its child widgets go.
  TNotifyEvent OnDestroy;

 protected:
  // Called first thing in the most derived destructor (and by ours, at the latest).
  void DoDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    for (TglWindow* control : findChildren<TglWindow*>()) control->OwnerDestroyHook(this);
    if (OnDestroy) OnDestroy(this);
  }

 private:
  bool destroyed_ = false;
};

}  // namespace arvenor
