// The GUI's side of the workers: progress steps that do not wait for the GUI
// thread yet reach the bar in order, before every synchronised call.
#include <QProgressBar>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "scripted_dialogs.h"
#include "ui/qt_worker_host.h"

using namespace arvenor;

namespace {

// Waits up to `seconds` for `done` without processing any event.
bool WaitWithoutEvents(const std::atomic<bool>& done, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done;
}

}  // namespace

class WorkerHostTest : public QObject {
  Q_OBJECT

 private slots:
  void stepsDoNotWaitAndReachEveryValueInOrder() {
    constexpr int kSteps = 2000;
    QProgressBar bar;
    test::ScriptedDialogs dialogs;
    QtWorkerHost host(&bar, dialogs);
    host.ResetProgress();  // as a worker's construction does
    QList<int> seen;
    connect(&bar, &QProgressBar::valueChanged, this, [&](int value) { seen << value; });
    QList<int> atError;
    dialogs.onError = [&](const std::string&) { atError << bar.value(); };

    std::atomic<bool> firstHalf{false}, finished{false};
    std::thread worker([&] {
      host.SetProgressMaximum(2 * kSteps);
      for (int i = 0; i < kSteps; ++i) host.StepProgress();
      firstHalf = true;
      host.ShowError("half way");  // shown after the steps before it, and waited for
      for (int i = 0; i < kSteps; ++i) host.StepProgress();
      host.FlushProgress();
      finished = true;
      host.ResetProgress();
    });
    // The maximum is a synchronised call: the worker waits for the event loop.
    QTRY_COMPARE(bar.maximum(), 2 * kSteps);
    // The steps are not: they are made while this thread processes nothing.
    const bool stepsWaitedForNobody = WaitWithoutEvents(firstHalf, 60);
    QVERIFY(stepsWaitedForNobody);
    QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);
    worker.join();
    QCOMPARE(atError, QList<int>{kSteps});
    // Every value once, in order, and all of them before the worker went on past
    // its flush.
    QList<int> expected;
    for (int v = 1; v <= 2 * kSteps; ++v) expected << v;
    QCOMPARE(seen.mid(0, 2 * kSteps), expected);
    QTRY_COMPARE(bar.value(), 0);  // the final reset, posted
    QCOMPARE(seen.size(), 2 * kSteps + 1);
    QCOMPARE(seen.back(), 0);
  }

  void stepsOnTheGuiThreadShowAtOnce() {
    QProgressBar bar;
    bar.setMaximum(3);
    test::ScriptedDialogs dialogs;
    QtWorkerHost host(&bar, dialogs);
    host.ResetProgress();
    host.StepProgress();
    host.StepProgress();
    QCOMPARE(bar.value(), 2);
    host.ResetProgress();
    QCOMPARE(bar.value(), 0);
  }
};

QTEST_MAIN(WorkerHostTest)
#include "worker_host_test.moc"
