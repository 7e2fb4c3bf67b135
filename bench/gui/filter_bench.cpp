// Typing into the filter box over a list of many entries: the time from a keystroke
// until the filtered list has been painted, against filling the list with the same
// rows (the baseline, measured in the same run). Target: under 30 ms a keystroke.
//   gui_filter_bench [ENTRIES]
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "archive/entry_types.h"
#include "bench_hosts.h"
#include "ui/main_window.h"

using namespace arvenor;
using arvenor::bench::SilentDialogs;

namespace {

// Builds the same rows on every run, since the generator's seed is fixed. Each name carries the
// row's position after a random number, so names never repeat: row 7 with the draw 123 and kind 0
// becomes "TRACK_123_7.DDS".
std::vector<TGTREntry> MakeRows(int count) {
  const char* const extensions[] = {".DDS", ".GMT", ".TGA", ".BMP", ".JPG", ".ANM"};
  const std::int32_t types[] = {kTypeDDS + kTypeDXT1Bit, kTypeGMT, kTypeTGA, kTypeBMP, kTypeJPG, kTypeOther};
  std::mt19937 random(20000);
  std::vector<TGTREntry> rows(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // One draw indexes both tables, so a row's extension and type code always match; the two
    // tables must keep the same six kinds in the same order.
    const unsigned kind = random() % 6;
    TGTREntry& row = rows[static_cast<std::size_t>(i)];
    row.Name = ("TRACK_" + std::to_string(random() % 100000) + "_" + std::to_string(i) + extensions[kind]).c_str();
    row.TypeCode = types[kind];
    row.UncompressedSize = static_cast<std::int32_t>(random() % 1000000);
    // Sizes stay below 1000000, so they fit the 32-bit fields, and the stored size is half of
    // that, rounded down: 999999 gives 499999.
    row.CompressedSize = row.UncompressedSize / 2;
    row.Index = i;
  }
  return rows;
}

// Sorts a copy, so the caller's vector keeps its order. For an even count it takes the upper
// middle value (of four values, the third smallest), and the vector must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
  SilentDialogs dialogs;
  TFArvenorMain window(dialogs);
  window.show();
  window.FormCreate({});
  // Lets the shown window lay itself out before anything is timed.
  app.processEvents();
  const std::vector<TGTREntry> rows = MakeRows(count);

  QElapsedTimer timer;
  std::vector<double> fills;
  for (int round = 0; round < 5; ++round) {
    // Each fill starts from an empty list, and the work the clearing sets off is handled before
    // the timer starts.
    window.VST->ClearEntryList();
    app.processEvents();
    timer.start();
    window.VST->FillEntryList(rows);
    // repaint paints at once instead of queueing, so the time includes drawing the filled rows.
    window.VST->repaint();
    app.processEvents();
    fills.push_back(timer.nsecsElapsed() / 1e6);
  }
  const double fill = Median(fills);

  // What painting the window costs without any change, and what the filter itself
  // costs without painting (both for the record).
  std::vector<double> paints;
  for (int round = 0; round < 9; ++round) {
    timer.start();
    // update marks the whole viewport dirty, so the repaint draws every visible row even though
    // nothing changed.
    window.VST->viewport()->update();
    window.VST->repaint();
    app.processEvents();
    paints.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::vector<double> filters;
  for (const char* text : {"t", "track_12", "*.dds", "dds image dxt1", ""}) {
    timer.start();
    // No events are handled inside this loop, so only the filter call itself is timed; whatever it
    // queues waits for the processEvents call after the loop.
    window.VST->SetFilter(text);
    filters.push_back(timer.nsecsElapsed() / 1e6);
  }
  app.processEvents();
  std::printf("painting the list unchanged: %.2f ms; filtering without painting: median %.2f ms, slowest %.2f ms\n",
              Median(paints), Median(filters), *std::max_element(filters.begin(), filters.end()));

  QLineEdit* edit = window.FilterBox()->Edit();
  const char* const typed[] = {"track_12", "*.dds", "*_1?9.t*", "dds image dxt1"};
  std::printf("%d entries; filling the list: %.2f ms (median of 5)\n", count, fill);
  std::vector<double> filtered, painted;
  for (int round = 0; round < 3; ++round) {
    for (const char* text : typed) {
      std::vector<double> keys, untilPainted;
      // Every phrase is typed into an empty box, and whatever clearing sets off is handled before
      // the first key is timed.
      edit->clear();
      app.processEvents();
      // One character at a time, as typed; the same timer keeps running through repaint and event
      // handling, so each "until painted" sample includes its filtering sample.
      for (const char* c = text; *c != '\0'; ++c) {
        timer.start();
        edit->insert(QString(QChar(*c)));  // filters the list at once
        keys.push_back(timer.nsecsElapsed() / 1e6);
        window.VST->repaint();
        app.processEvents();
        untilPainted.push_back(timer.nsecsElapsed() / 1e6);
      }
      // All rounds are pooled: 8 + 5 + 8 + 14 = 35 keystrokes a round, so 105 samples over the
      // three rounds.
      filtered.insert(filtered.end(), keys.begin(), keys.end());
      painted.insert(painted.end(), untilPainted.begin(), untilPainted.end());
      // Only the last round is printed, after two rounds have already typed the same phrases.
      if (round == 2) {
        std::printf("  \"%s\": %zu keystrokes, filtering median %.2f ms (slowest %.2f), until painted median %.2f ms, %d rows shown\n",
                    text, keys.size(), Median(keys), *std::max_element(keys.begin(), keys.end()), Median(untilPainted),
                    window.VST->Model()->rowCount());
      }
    }
  }
  const double slowest = *std::max_element(filtered.begin(), filtered.end());
  std::printf("per keystroke: filtering median %.2f ms, slowest %.2f ms (target: under 30 ms); until painted median %.2f ms "
              "= %.2fx painting the unchanged list\n",
              Median(filtered), slowest, Median(painted), Median(painted) / Median(paints));
  // The exit code checks only the slowest filtering time; the painting times are only reported.
  return slowest < 30.0 ? 0 : 1;
}
