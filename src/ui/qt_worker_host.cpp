#include "ui/qt_worker_host.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace arvenor {

template <typename Fn>
void QtWorkerHost::RunOnGuiThread(Fn fn) {
  QObject* target = QCoreApplication::instance();
  if (QThread::currentThread() == target->thread()) {
    fn();
  } else {
    QMetaObject::invokeMethod(target, fn, Qt::BlockingQueuedConnection);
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
  RunOnGuiThread([this] {
    if (bar_ != nullptr) bar_->setValue(bar_->value() + 1);
  });
}

void QtWorkerHost::ResetProgress() {
  // The last call of a worker comes after ThreadDone: it must not wait, and it must
  // not refer to this host, which may be gone by the time it runs. Its arrival also
  // wakes the caller's waiting loop.
  QPointer<QProgressBar> bar = bar_;
  QObject* target = QCoreApplication::instance();
  auto reset = [bar] {
    if (bar != nullptr) bar->setValue(0);
  };
  if (QThread::currentThread() == target->thread()) {
    reset();
  } else {
    QMetaObject::invokeMethod(target, reset, Qt::QueuedConnection);
  }
}

}  // namespace arvenor
