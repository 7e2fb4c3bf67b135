/*
 * Builds a CLI11 parser with seven subcommands (list, extract, pack, verify, gmt, png, render),
 * binds their arguments to shared locals, parses argv and runs the one subcommand given. The
 * archive commands report through one ConsoleHost that writes messages and the progress bar to
 * `err` and remembers whether an error was shown. Their outcome becomes one of the exit statuses
 * from commands.h. Help, version and parse errors go through CLI11's exit. Any std::exception
 * thrown by a command is shown as an error and ends in failure.
 */
#include "cli/commands.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "archive/entry_types.h"
#include "archive/file_io.h"
#include "archive/gtr_table.h"
#include "cli/console_host.h"
#include "cli/png_command.h"
#include "cli/render_command.h"
#include "cli/gmt_command.h"
#include "workers/verify.h"
#include "workers/workers.h"

#ifndef ARVENOR_VERSION
// Appears only in the --version text, so a build that does not define it reports version 0.
#define ARVENOR_VERSION "0"
#endif

namespace arvenor {

namespace {

// The "% Compression" cell: compressed to uncompressed size, in percent.
std::string CompressionText(const TGTREntry& e) {
  // An entry with no percentage gets an empty cell. Otherwise the value is printed with two
  // decimals, e.g. 45.678 gives "45.68".
  const auto percent = CompressionPercent(e);
  if (!percent) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%2.2Lf", *percent);
  return text;
}

// Both checks report their own error through `host`, so a failure here returns without a message
// of its own. The JSON form uses ordered_json so the keys come out in the order they are inserted.
int List(const std::string& path, bool json, std::ostream& out, ConsoleHost& host) {
  ArchiveTable table;
  if (!RequireArchiveFile(path, host) || !ReadArchiveTable(table, path, host)) return kExitFailure;
  if (json) {
    nlohmann::ordered_json doc;
    doc["entry_count"] = table.GTRHeader.EntryCount;
    doc["data_size"] = table.GTRHeader.DataSize;
    doc["entries"] = nlohmann::ordered_json::array();
    for (const TGTREntry& e : table.GTREntries) {
      doc["entries"].push_back({{"index", e.Index},
                                {"name", e.Name.str()},
                                {"type_code", e.TypeCode},
                                {"type", EntryTypeName(e.TypeCode)},
                                {"offset", e.Offset},
                                {"uncompressed_size", e.UncompressedSize},
                                {"compressed_size", e.CompressedSize}});
    }
    // Names are 8-bit text of any code page: bytes that are not UTF-8 are replaced.
    out << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    return kExitSuccess;
  }
  // Tab-separated columns. Offset and type code appear only in the JSON form, and names are
  // written as raw bytes, unlike the replaced bytes of the JSON.
  out << "Index\tName\tType\tUncompressed Size\tCompressed Size\t% Compression\n";
  for (const TGTREntry& e : table.GTREntries) {
    out << e.Index << '\t' << e.Name.view() << '\t' << EntryTypeName(e.TypeCode) << '\t' << e.UncompressedSize << '\t'
        << e.CompressedSize << '\t' << CompressionText(e) << '\n';
  }
  return kExitSuccess;
}

int Extract(const std::string& archive, const std::string& folder, unsigned threads, ConsoleHost& host) {
  if (!RequireArchiveFile(archive, host)) return kExitFailure;
  std::error_code ec;
  // create_directories makes missing parents too and gives no error for a folder that already
  // exists. The error_code form keeps it from throwing.
  std::filesystem::create_directories(ToPath(folder), ec);
  if (ec) {
    host.ShowError("Cannot create the folder \"" + folder + "\". " + ec.message());
    return kExitFailure;
  }
  ArchiveTable table;
  WorkerFlags flags;
  const bool ok = RunGTR2Files({table, host, flags, threads}, folder, archive);
  // Success needs both a true result and no error shown. A worker that showed an error already
  // explained the failure, so it only fails here. Only a silent failure gets a message of its own.
  if (ok || host.HadError()) return ok && !host.HadError() ? kExitSuccess : kExitFailure;
  // The message depends on the header left in `table` after the run: an entry count of zero or
  // less means there was nothing to unpack.
  host.ShowError(table.GTRHeader.EntryCount <= 0 ? "The archive \"" + archive + "\" holds no entries."
                                                 : "The archive \"" + archive + "\" could not be unpacked.");
  return kExitFailure;
}

int Pack(const std::string& folder, const std::string& archive, unsigned threads, ConsoleHost& host) {
  std::error_code ec;
  // The error_code form returns false instead of throwing, both for a missing path and for a path
  // that is not a folder.
  if (!std::filesystem::is_directory(ToPath(folder), ec)) {
    host.ShowError("There is no folder at \"" + folder + "\".");
    return kExitFailure;
  }
  ArchiveTable table;
  WorkerFlags flags;
  if (RunFiles2GTR({table, host, flags, threads}, folder, archive)) return kExitSuccess;
  // A worker that fails without showing an error is taken to have found nothing to pack.
  if (!host.HadError()) host.ShowError("The folder \"" + folder + "\" holds no files to pack.");
  return kExitFailure;
}

int Verify(const std::string& archive, unsigned threads, std::ostream& out, ConsoleHost& host) {
  // A report whose table could not be read ends in failure without printing here; the message is
  // left to `host`.
  const VerifyReport report = VerifyArchive(archive, host, threads);
  if (!report.tableRead) return kExitFailure;
  // Each problem goes to `out`, one per line. The summary line is printed only when the list is
  // empty.
  for (const std::string& problem : report.problems) out << problem << '\n';
  if (!report.problems.empty()) return kExitFailure;
  out << report.entryCount << " entries, no problems\n";
  return kExitSuccess;
}

}  // namespace

int RunGtrTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool progress,
               const ToolSetup& setup) {
  CLI::App app{"Lists, unpacks, packs and checks gMotor GTR archives; prints and draws GMT 1.00 models.", "gtrtool"};
  app.set_version_flag("--version", std::string("gtrtool ") + ARVENOR_VERSION);
  // Exactly one subcommand must be given; zero or two is a parse error.
  app.require_subcommand(1, 1);

  // Several subcommands bind the same locals (archive, folder, json, threads). Only one subcommand
  // is parsed per run, so they never conflict.
  std::string archive, folder, model;
  std::optional<std::string> entry;
  bool json = false;
  // Stays 0 unless --threads is given; the help text says 0 means one thread per core.
  unsigned threads = 0;
  const std::string threadsHelp = "threads that inflate or deflate entries (0 = one per core)";

  CLI::App* list = app.add_subcommand("list", "List the entries of an archive");
  list->add_option("ARCHIVE", archive, "the archive")->required();
  list->add_flag("--json", json, "print one JSON object");

  CLI::App* extract = app.add_subcommand("extract", "Unpack every entry of an archive into a folder");
  extract->add_option("ARCHIVE", archive, "the archive")->required();
  extract->add_option("FOLDER", folder, "the target folder, created when missing")->required();
  extract->add_option("--threads", threads, threadsHelp);

  CLI::App* pack = app.add_subcommand("pack", "Pack the files of a folder into a new archive");
  pack->add_option("FOLDER", folder, "the folder whose files are packed")->required();
  pack->add_option("ARCHIVE", archive, "the archive to write (replaced once complete)")->required();
  pack->add_option("--threads", threads, threadsHelp);

  CLI::App* verify = app.add_subcommand("verify", "Inflate every entry of an archive and report each problem");
  verify->add_option("ARCHIVE", archive, "the archive")->required();
  verify->add_option("--threads", threads, threadsHelp);

  CLI::App* gmt = app.add_subcommand("gmt", "Print a GMT 1.00 model, from a file or from an archive's entry");
  gmt->add_option("PATH", model, "a model file, or an archive with ENTRY")->required();
  // Left empty when not given, in which case PATH is read as a model file, not as an archive.
  gmt->add_option("ENTRY", entry, "the name of a model entry of the archive");
  gmt->add_flag("--json", json, "print one JSON object");

  PngCommandOptions pngOptions;
  CLI::App* png = app.add_subcommand("png", "Write the pictures of an archive, or a picture file, as PNG files");
  png->add_option("SOURCE", pngOptions.source, "an archive or a picture file")->required();
  png->add_option("ENTRY", pngOptions.entries, "names of the archive's entries to write (default: every picture)");
  png->add_option("-o,--output", pngOptions.folder, "the folder the PNG files go to, created when missing")->required();
  png->add_option("--mip", pngOptions.mipLevel, "the mip level to write (0 = full size)")->check(CLI::NonNegativeNumber);
  png->add_flag("--json", pngOptions.json, "print one JSON object per picture");
  png->add_option("--threads", pngOptions.threads, "threads that decode pictures (0 = one per core)");

  RenderCommandOptions renderOptions;
  std::string renderSize = "800x600";
  CLI::App* render = app.add_subcommand(
      "render", "Draw a GMT 1.00 model as the editor's model view does, into a PNG file, without a display");
  render->add_option("MODEL", renderOptions.source, "a model file, or an archive with ENTRY")->required();
  render->add_option("ENTRY", renderOptions.entry, "the name of a model entry of the archive");
  render->add_option("-o,--output", renderOptions.output, "the PNG file to write (default: the model's name with .png)");
  // renderSize only holds the text. The parsed width and height reach renderOptions as a side
  // effect of this check, which runs when --size is given.
  render->add_option("--size", renderSize, "the picture's size in pixels, WIDTHxHEIGHT")
      ->check([&renderOptions](const std::string& text) {
        return ParseRenderSize(text, renderOptions.width, renderOptions.height)
                   ? std::string()
                   : std::string("expected WIDTHxHEIGHT, each from 1 to 16384, e.g. 800x600");
      })
      ->capture_default_str();
  render->add_option("--yaw", renderOptions.yaw, "turn about the vertical axis, in degrees (default -45)");
  render->add_option("--pitch", renderOptions.pitch, "turn about the horizontal axis, in degrees (default 20)");
  CLI::Option* distanceOption =
      render->add_option("--distance", renderOptions.distance, "how far the model's origin is from the eye (default 4)");
  CLI::Option* frameOption =
      render->add_flag("--frame", renderOptions.frame, "choose the distance that brings the whole model into sight");
  // Giving both --distance and --frame is a parse error.
  distanceOption->excludes(frameOption);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints help or version to `out` and errors to `err`. It returns 0 for --help and
    // --version, which therefore count as success; every other parse error is a usage error.
    const int status = app.exit(e, out, err);
    return status == 0 ? kExitSuccess : kExitUsage;
  }

  // Created only after parsing, so parse messages never pass through the host or its progress bar.
  ConsoleHost host(err, progress);
  try {
    if (list->parsed()) return List(archive, json, out, host);
    if (extract->parsed()) return Extract(archive, folder, threads, host);
    if (pack->parsed()) return Pack(folder, archive, threads, host);
    if (verify->parsed()) return Verify(archive, threads, out, host);
    // gmt, render and png take the streams directly and do their own reporting instead of using
    // `host`.
    if (gmt->parsed()) return RunGmtCommand(model, entry, json, out, err);
    if (render->parsed()) {
      // The helper path from `setup` is copied in only for the two commands that decode pictures.
      renderOptions.pictureHelper = setup.pictureHelper;
      return RunRenderCommand(renderOptions, out, err);
    }
    if (png->parsed()) {
      pngOptions.pictureHelper = setup.pictureHelper;
      return RunPngCommand(pngOptions, out, err);
    }
  } catch (const std::exception& e) {
    // ShowError clears a drawn progress bar first, so the message starts on a clean line.
    host.ShowError(e.what());
    return kExitFailure;
  }
  // Reached only when no subcommand reports being parsed.
  return kExitUsage;
}

}  // namespace arvenor
