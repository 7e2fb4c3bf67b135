// Opening an archive of many entries in the editor: the whole open (unpack, fill,
// sort), the list's fill and sort alone, and a header-click sort, each against the
// time `gtrtool extract` takes for the same archive in the same run.
//   gui_open_bench GTRTOOL [ENTRIES]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "ui/main_window.h"
#include "ui/user_dialogs.h"
#include "workers/workers.h"

using namespace arvenor;

namespace {

class SilentDialogs : public UserDialogs {
 public:
  void ShowError(const std::string& text) override { std::fprintf(stderr, "error box: %s\n", text.c_str()); }
  void ShowInformation(const std::string&) override {}
  TModalResult AskYesNoCancel(const QString&) override { return TModalResult::No; }
  QStringList OpenFiles(const FileDialogRequest&) override { return {}; }
  std::optional<QString> SaveFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<QString> ChooseFolder(const QString&) override { return std::nullopt; }
};

class NoHost : public WorkerHost {
 public:
  void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
  void ShowInformation(const std::string&) override {}
  void SetProgressMaximum(int) override {}
  void StepProgress() override {}
  void ResetProgress() override {}
};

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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_open_bench GTRTOOL [ENTRIES]\n");
    return 2;
  }
  const QString gtrtool = QString::fromLocal8Bit(argv[1]);
  const int count = argc > 2 ? std::atoi(argv[2]) : 20000;
  const int runs = 3;

  QTemporaryDir scratch;
  const QString files = scratch.filePath("files"), archive = scratch.filePath("bench.gtr");
  QDir().mkpath(files);
  if (!MakeArchive(files, archive, count)) {
    std::fprintf(stderr, "cannot make the archive\n");
    return 1;
  }

  // Baseline: gtrtool extract of the same archive, best of the runs.
  double extract = 1e9;
  for (int run = 0; run < runs; ++run) {
    const QString target = scratch.filePath(QString("extract%1").arg(run));
    QElapsedTimer t;
    t.start();
    const int rc = QProcess::execute(gtrtool, {"extract", archive, target});
    extract = std::min(extract, Seconds(t));
    if (rc != 0) {
      std::fprintf(stderr, "gtrtool extract failed (%d)\n", rc);
      return 1;
    }
    QDir(target).removeRecursively();
  }

  SilentDialogs dialogs;
  TFArvenorMain window(dialogs);
  window.show();
  window.FormCreate({});
  QApplication::processEvents();

  double open = 1e9, fill = 1e9, headerSort = 1e9;
  for (int run = 0; run < runs; ++run) {
    QElapsedTimer t;
    t.start();
    window.Commands().OpenArchive(archive, true);
    QApplication::processEvents();  // the list's layout and first paint
    open = std::min(open, Seconds(t));
    if (window.VST->Model()->rowCount() != count) {
      std::fprintf(stderr, "listed %d rows, expected %d\n", window.VST->Model()->rowCount(), count);
      return 1;
    }

    // Fill and sort alone, as the open does them.
    t.restart();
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

  std::printf("entries                          %d\n", count);
  std::printf("gtrtool extract (baseline)       %8.3f s\n", extract);
  std::printf("editor open: unpack, fill, sort  %8.3f s   %5.2f x baseline\n", open, open / extract);
  std::printf("list fill and sort by name       %8.3f s   %5.2f x baseline\n", fill, fill / extract);
  std::printf("header click: sort by ratio      %8.3f s   %5.2f x baseline\n", headerSort, headerSort / extract);
  std::printf("fill and sort under 1 s          %s\n", fill < 1.0 ? "yes" : "NO");
  return fill < 1.0 ? 0 : 1;
}
