// Opening an archive of many entries in the editor: the whole open (clean-up of
// the previous archive's files, unpack, list fill and sort, first preview, first
// paint) against the time `gtrtool extract` takes for the same archive, the runs
// of the two alternating; where the open's time goes, stage by stage, beside the
// same unpack run in process without the editor; then the list's fill and sort
// alone, and a header-click sort.
//   gui_open_bench GTRTOOL [ENTRIES] [RUNS]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_hosts.h"
#include "ui/main_window.h"
#include "workers/workers.h"

using namespace arvenor;
using arvenor::bench::SilentDialogs;
using arvenor::bench::NoHost;

namespace {

// The editor's open may take at most this many times `gtrtool extract`.
constexpr double kOpenTarget = 1.3;

const char* const kExtensions[] = {".DDS", ".GMT", ".TGA", ".BMP", ".JPG", ".ANM"};

// `count` small files of varied names, sizes and compressibility, packed.
bool MakeArchive(const QString& folder, const QString& archive, int count) {
  std::mt19937 random(20000);
  for (int i = 0; i < count; ++i) {
    const std::string name = "ENTRY" + std::to_string(random() % 1000000) + "_" + std::to_string(i) +
                             kExtensions[random() % 6];
    std::string bytes(64 + random() % 4000, '\0');
    const unsigned period = 1 + random() % 64;
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k % period == 0 ? random() : k);
    std::ofstream(QDir(folder).filePath(QString::fromStdString(name)).toStdString(), std::ios::binary) << bytes;
  }
  ArchiveTable table;
  NoHost host;
  WorkerFlags flags;
  return RunFiles2GTR(WorkerContext{table, host, flags}, folder.toStdString(), archive.toStdString());
}

double Seconds(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::string List(const std::vector<double>& v) {
  std::string s;
  for (double x : v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%.3f", s.empty() ? "" : " ", x);
    s += buf;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_open_bench GTRTOOL [ENTRIES] [RUNS]\n");
    return 2;
  }
  const QString gtrtool = QString::fromLocal8Bit(argv[1]);
  const int count = argc > 2 ? std::atoi(argv[2]) : 20000;
  const int runs = std::max(argc > 3 ? std::atoi(argv[3]) : 5, 2);

  QTemporaryDir scratch;
  const QString files = scratch.filePath("files"), archive = scratch.filePath("bench.gtr");
  QDir().mkpath(files);
  if (!MakeArchive(files, archive, count)) {
    std::fprintf(stderr, "cannot make the archive\n");
    return 1;
  }

  SilentDialogs dialogs;
  TFArvenorMain window(dialogs);
  window.show();
  window.FormCreate({});
  QApplication::processEvents();

  // Stage times of the open, from the observer's calls.
  const char* const kStages[] = {"clean-up", "unpack", "list", "preview", "paint"};
  std::map<std::string, std::vector<double>> stages;
  QElapsedTimer stageTimer;
  std::string current;
  auto enter = [&](const char* name) {
    if (!current.empty()) stages[current].push_back(Seconds(stageTimer));
    current = name;
    stageTimer.restart();
  };
  window.Commands().SetOpenStageObserver([&](const char* name) {
    if (std::string(name) != "done") enter(name);
  });

  std::vector<double> extract, inProcess, open, leftOver;
  for (int run = 0; run < runs; ++run) {
    // gtrtool extract into a new folder.
    const QString target = scratch.filePath(QString("extract%1").arg(run));
    QElapsedTimer t;
    t.start();
    const int rc = QProcess::execute(gtrtool, {"extract", archive, target});
    extract.push_back(Seconds(t));
    if (rc != 0) {
      std::fprintf(stderr, "gtrtool extract failed (%d)\n", rc);
      return 1;
    }
    QDir(target).removeRecursively();

    // The same worker in this process, with no window to report to.
    const QString inTarget = scratch.filePath(QString("inprocess%1").arg(run));
    QDir().mkpath(inTarget);
    {
      ArchiveTable table;
      NoHost host;
      WorkerFlags flags;
      t.restart();
      RunGTR2Files(WorkerContext{table, host, flags}, inTarget.toStdString(), archive.toStdString());
      inProcess.push_back(Seconds(t));
    }
    QDir(inTarget).removeRecursively();

    // The editor's open; from the second on, the previous archive's files are
    // cleaned up first.
    t.restart();
    window.Commands().OpenArchive(archive, true);
    enter("paint");
    QApplication::processEvents();  // the list's layout and first paint
    open.push_back(Seconds(t));
    enter("");
    current.clear();
    // The old files that the open moved aside are deleted in the background: that
    // time is not part of the open, but it is waited for here so that it takes
    // nothing from the next runs.
    t.restart();
    window.Document().WaitForCleanUp();
    leftOver.push_back(Seconds(t));
    if (window.VST->Model()->rowCount() != count) {
      std::fprintf(stderr, "listed %d rows, expected %d\n", window.VST->Model()->rowCount(), count);
      return 1;
    }
  }

  // Fill and sort alone, as the open does them, and a header click.
  double fill = 1e9, headerSort = 1e9;
  for (int run = 0; run < 3; ++run) {
    QElapsedTimer t;
    t.start();
    window.VST->FillEntryList(window.Document().Archive().GTREntries);
    window.VST->SortTree(kColumnName, window.VST->SortDirection());
    window.VST->SelectAndFocus(0);
    QApplication::processEvents();
    fill = std::min(fill, Seconds(t));

    t.restart();
    window.VST->VSTHeaderClick(kColumnCompression);
    QApplication::processEvents();
    headerSort = std::min(headerSort, Seconds(t));
  }

  const std::vector<double> laterOpens(open.begin() + 1, open.end());
  const double base = Median(extract);
  const double openMedian = Median(open), laterMedian = Median(laterOpens);
  std::printf("entries                            %d, %d runs of each, alternating\n", count, runs);
  std::printf("gtrtool extract (baseline), median %8.3f s   runs: %s\n", base, List(extract).c_str());
  std::printf("same unpack in process, median     %8.3f s   %5.2f x baseline   runs: %s\n", Median(inProcess),
              Median(inProcess) / base, List(inProcess).c_str());
  std::printf("editor open, median of all         %8.3f s   %5.2f x baseline   runs: %s\n", openMedian,
              openMedian / base, List(open).c_str());
  std::printf("editor open, median of 2nd and on  %8.3f s   %5.2f x baseline\n", laterMedian, laterMedian / base);
  std::printf("where the open's time goes (median of the runs; clean-up of the 2nd and later):\n");
  for (const char* name : kStages) {
    std::vector<double> v = stages[name];
    if (std::string(name) == "clean-up" && v.size() > 1) v.erase(v.begin());
    std::printf("  %-10s %8.3f s   runs: %s\n", name, Median(v), List(stages[name]).c_str());
  }
  std::printf("  (unpack beside the same unpack in process: %+.3f s)\n", Median(stages["unpack"]) - Median(inProcess));
  std::printf("old files still being deleted in the background after the open, median %.3f s   runs: %s\n",
              Median(leftOver), List(leftOver).c_str());
  std::printf("list fill and sort by name         %8.3f s   %5.2f x baseline (best of 3)\n", fill, fill / base);
  std::printf("header click: sort by ratio        %8.3f s   %5.2f x baseline (best of 3)\n", headerSort,
              headerSort / base);
  const bool fillOk = fill < 1.0;
  const bool openOk = openMedian <= kOpenTarget * base && laterMedian <= kOpenTarget * base;
  std::printf("fill and sort under 1 s            %s\n", fillOk ? "yes" : "NO");
  std::printf("open at most %.1f x extract        %s (all: %.2f, 2nd and on: %.2f)\n", kOpenTarget,
              openOk ? "yes" : "NO", openMedian / base, laterMedian / base);
  return fillOk && openOk ? 0 : 1;
}
