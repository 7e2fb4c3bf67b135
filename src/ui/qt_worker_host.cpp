#include "ui/qt_worker_host.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace arvenor {

namespace {

bool OnGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

}  // namespace

void QtWorkerHost::ShowSteps(Steps& steps, const QPointer<QProgressBar>& bar) {
  const int count = steps.unshown.exchange(0);
  // One value at a time: whoever watches the bar sees each of them, in order.
  for (int i = 0; i < count && bar != nullptr; ++i) bar->setValue(bar->value() + 1);
}

template <typename Fn>
void QtWorkerHost::RunOnGuiThread(Fn fn) {
  auto call = [this, &fn] {
    ShowSteps(*steps_, bar_);
    fn();
  };
  if (OnGuiThread()) {
    call();
  } else {
    QMetaObject::invokeMethod(QCoreApplication::instance(), call, Qt::BlockingQueuedConnection);
  }
}

void QtWorkerHost::ShowError(const std::string& text) {
  RunOnGuiThread([this, &text] { dialogs_.ShowError(text); });
}

void QtWorkerHost::ShowInformation(const std::string& text) {
  RunOnGuiThread([this, &text] { dialogs_.ShowInformation(text); });
}

void QtWorkerHost::SetProgressMaximum(int maximum) {
  RunOnGuiThread([this, maximum] {
    if (bar_ != nullptr) bar_->setMaximum(maximum);
  });
}

void QtWorkerHost::StepProgress() {
  steps_->unshown.fetch_add(1);
  if (OnGuiThread()) {
    ShowSteps(*steps_, bar_);
    return;
  }
  // The first step after the bar was last brought up to date asks the GUI thread
  // to show it a frame from now, with whatever steps follow until then. Neither
  // call refers to this host, which may be gone by the time they run.
  if (steps_->scheduled.exchange(true)) return;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [steps = steps_, bar = bar_] {
        QTimer::singleShot(kFrameMilliseconds, QCoreApplication::instance(), [steps, bar] {
          steps->scheduled.store(false);
          ShowSteps(*steps, bar);
        });
      },
      Qt::QueuedConnection);
}

void QtWorkerHost::FlushProgress() {
  RunOnGuiThread([] {});
}

void QtWorkerHost::ResetProgress() {
  // The last call of a worker comes after ThreadDone: it must not wait, and it must
  // not refer to this host, which may be gone by the time it runs. Its arrival also
  // wakes the caller's waiting loop.
  QPointer<QProgressBar> bar = bar_;
  auto reset = [bar] {
    if (bar != nullptr) bar->setValue(0);
  };
  if (OnGuiThread()) {
    reset();
  } else {
    QMetaObject::invokeMethod(QCoreApplication::instance(), reset, Qt::QueuedConnection);
  }
}

}  // namespace arvenor
