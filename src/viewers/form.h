// A top-level window with a destroy event that the components it holds can hook,
// so that they release what they own before the window's own destroy handler runs.
#pragma once

#include <QMainWindow>
#include <functional>

namespace arvenor {

using TNotifyEvent = std::function<void(QObject* Sender)>;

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
    if (OnDestroy) OnDestroy(this);
  }

 private:
  bool destroyed_ = false;
};

}  // namespace arvenor
