/*
 * Writes the pictures of an archive, or one loose picture file, as PNG files in a chosen folder.
 * RunPngCommand checks the source and the output folder, then reads the file's first bytes to
 * decide between the two cases. A loose file goes straight to one decoder from the pool. For an
 * archive it turns each found or named entry into a Job and runs the jobs on RunOrdered workers.
 * Each worker unpacks its entry into its own sub-folder of a ScratchFolder, decodes it there, and
 * passes an Outcome to Report.
 */
#include "cli/png_command.h"

#include <algorithm>
#include <limits>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "archive/entry_types.h"
#include "archive/extract.h"
#include "archive/file_io.h"
#include "archive/gtr_table.h"
#include "archive/work_folder.h"
#include "cli/console_host.h"
#include "picture/picture_decoder.h"
#include "picture/png_export.h"
#include "workers/ordered_pool.h"

namespace arvenor {

namespace fs = std::filesystem;

namespace {

// One picture to decode: an archive entry, or the loose file itself.
struct Job {
  // Also the name the picture is looked up by in the scratch folder, so it must pass
  // IsPlainFileName before it is used as a path.
  std::string name;  // as shown and as the PNG is named
  // Null only for a named entry that was not found; `error` is then set.
  const TGTREntry* entry = nullptr;
  // Empty when the job is still to be tried.
  std::string error;  // a failure known before decoding
};

// What one picture came to: its size and mip levels as the writer gave them, the PNG path when
// written, or the error text; exactly one of `written` and `error` is filled.
struct Outcome {
  std::string name;
  int width = 0, height = 0, mipLevels = 0;
  std::string written;
  std::string error;
};

// A folder of our own for the entries' files while they are decoded, removed with
// everything in it.
class ScratchFolder {
 public:
  // The name joins a steady-clock tick count with an attempt number from 0 to 99, and
  // create_directory fails on an existing path, so the first name that is new to the folder wins.
  ScratchFolder() {
    const fs::path base = fs::temp_directory_path();
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const fs::path candidate = base / ("arvenor-png-" + std::to_string(stamp) + "-" + std::to_string(attempt));
      std::error_code ec;
      if (fs::create_directory(candidate, ec)) {
        // Access is narrowed to the owner only; a failure here is ignored and the folder is still
        // used.
        fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
        path_ = candidate;
        return;
      }
    }
    // Thrown only after all 100 names were already taken or could not be made.
    throw FileError("Cannot create a temporary folder in \"" + base.string() + "\".", 0);
  }
  // Errors are swallowed so a folder that is already gone, or files still held open, never throw
  // out of the destructor.
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// True only when the file opens, holds at least kSignatureLength bytes and they match kSignature;
// an unopenable file, a short file or a read error all count as a loose picture.
bool StartsWithSignature(const std::string& path) {
  File file;
  int error = 0;
  if (!file.TryOpen(path, File::Mode::Read, error)) return false;
  char head[kSignatureLength] = {};
  try {
    return file.Read(head, sizeof head) == sizeof head && std::string_view(head, sizeof head) == kSignature;
  } catch (const FileError&) {
    return false;
  }
}

// The PNG is named from the picture's own name through PngNameOf, in the output folder, whichever
// file the decoder actually reads.
Outcome DecodeAndWrite(picture::PictureDecoder& decoder, const std::string& picturePath, const std::string& name,
                       const PngCommandOptions& options) {
  const std::string target = (fs::path(options.folder) / picture::PngNameOf(name)).string();
  const picture::PngWriteResult written = picture::WritePictureAsPng(decoder, picturePath, target, options.mipLevel);
  Outcome outcome;
  outcome.name = name;
  outcome.width = written.width;
  outcome.height = written.height;
  outcome.mipLevels = written.mipLevels;
  outcome.error = written.error;
  if (written.ok()) outcome.written = target;
  return outcome;
}

// Errors always go to `err`; `out` gets the written path, or with `json` one line per picture
// whether it failed or not, so a JSON reader sees every entry.
void Report(const Outcome& o, const PngCommandOptions& options, std::ostream& out, std::ostream& err) {
  if (!o.error.empty()) err << o.name << ": " << o.error << '\n';
  if (options.json) {
    nlohmann::ordered_json j;
    j["name"] = o.name;
    j["width"] = o.width;
    j["height"] = o.height;
    j["mip_levels"] = o.mipLevels;
    if (o.error.empty()) {
      j["written"] = o.written;
    } else {
      j["error"] = o.error;
    }
    out << j.dump() << '\n';
  } else if (o.error.empty()) {
    out << o.written << '\n';
  }
}

}  // namespace

// Exit code 1 comes from a missing source, an output folder that cannot be made, a loose file
// given entry names, an unreadable archive table, or any picture that failed.
int RunPngCommand(const PngCommandOptions& options, std::ostream& out, std::ostream& err) {
  ConsoleHost messages(err, false);
  std::error_code ec;
  if (!fs::is_regular_file(ToPath(options.source), ec)) {
    messages.ShowError("There is no file at \"" + options.source + "\".");
    return 1;
  }
  // The error of this call is dropped; the is_directory test that follows decides whether the
  // folder can be used, so an existing folder passes.
  fs::create_directories(ToPath(options.folder), ec);
  if (!fs::is_directory(ToPath(options.folder), ec)) {
    messages.ShowError("Cannot create the folder \"" + options.folder + "\".");
    return 1;
  }
  picture::PictureDecoderOptions decoderOptions;
  decoderOptions.helperPath = options.pictureHelper;
  // One pool serves the loose file and all worker threads alike; each use borrows a decoder
  // through With.
  picture::DecoderPool decoders(decoderOptions);

  // A loose picture file.
  if (!StartsWithSignature(options.source)) {
    // A file without the archive signature has no table to search, so entry names for it are
    // refused rather than ignored.
    if (!options.entries.empty()) {
      messages.ShowError("\"" + options.source + "\" is not an archive: it has no entries to name.");
      return 1;
    }
    const std::string name = fs::path(options.source).filename().string();
    // The loose file is decoded where it lies, with no scratch copy.
    const Outcome o = decoders.With([&](picture::PictureDecoder& d) { return DecodeAndWrite(d, options.source, name, options); });
    Report(o, options, out, err);
    return o.error.empty() ? 0 : 1;
  }

  ArchiveTable table;
  if (!ReadArchiveTable(table, options.source, messages)) return 1;
  std::vector<Job> jobs;
  // With no names given, only entries whose names IsPictureName accepts are taken, in table order.
  if (options.entries.empty()) {
    for (const TGTREntry& e : table.GTREntries) {
      if (picture::IsPictureName(e.Name.str())) jobs.push_back({e.Name.str(), &e, {}});
    }
  } else {
    // Each name picks the first table entry that matches it with ASCII case ignored; the job keeps
    // that entry's own spelling for its output name.
    for (const std::string& wanted : options.entries) {
      const auto found = std::find_if(table.GTREntries.begin(), table.GTREntries.end(),
                                      [&](const TGTREntry& e) { return EqualsIgnoringAsciiCase(e.Name.view(), wanted); });
      if (found == table.GTREntries.end()) {
        // A name that matches nothing still becomes a job, so its failure is reported in its place
        // among the others and the exit code turns to 1.
        jobs.push_back({wanted, nullptr, "no entry of that name in \"" + options.source + "\""});
      } else {
        jobs.push_back({found->Name.str(), &*found, {}});
      }
    }
  }

  // Made only for archives; its destructor removes whatever the workers leave behind, even when a
  // job returned early.
  ScratchFolder scratch;
  unsigned threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  // Never more threads than jobs, and at least one: with 8 cores and 3 jobs, 3 threads; with no
  // jobs, 1.
  threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(jobs.size(), 1)));
  bool allWritten = true;
  RunOrdered<Outcome>(
      jobs.size(), threads,
      [&](std::size_t i) {
        const Job& job = jobs[i];
        Outcome failed;
        failed.name = job.name;
        // Failures already known when the job list was built skip all file work.
        if (!job.error.empty()) {
          failed.error = job.error;
          return failed;
        }
        // Keeps an entry name with folder parts or other path syntax from escaping the job's
        // sub-folder.
        if (!IsPlainFileName(job.name)) {
          failed.error = "the name is not a plain file name";
          return failed;
        }
        // The entry's file, under its own name so the image library picks its decoder
        // by the extension, in a sub-folder of its own since names may repeat.
        const fs::path folder = scratch.path() / std::to_string(i);
        // Named after the job index, so two entries with the same name never collide, and
        // CreateExclusive below cannot meet a file left by another job.
        fs::create_directory(folder);
        const std::string file = (folder / job.name).string();
        try {
          // Each job opens the archive itself, so worker threads never share a read position.
          File archive(options.source, File::Mode::Read);
          File target(file, File::Mode::CreateExclusive);
          // Unpacked data is streamed straight into the scratch file; a non-zero status is a zlib
          // error code turned into text.
          const int status = DecodeEntry(*job.entry, table.GTRHeader.EntryCount, archive,
                                         [&](const unsigned char* data, std::size_t size) { target.WriteAll(data, size); });
          if (status != 0) {
            failed.error = "the entry cannot be unpacked: " + ZlibErrorText(status);
            return failed;
          }
        } catch (const std::exception& e) {
          failed.error = e.what();
          return failed;
        }
        Outcome o = decoders.With([&](picture::PictureDecoder& d) { return DecodeAndWrite(d, file, job.name, options); });
        std::error_code removed;
        // The sub-folder goes as soon as its picture is decoded, so the scratch folder does not
        // grow to hold every entry at once.
        fs::remove_all(folder, removed);
        return o;
      },
      [&](std::size_t, Outcome& o) {
        // Any single failure makes the whole run exit with 1, while later pictures are still
        // reported.
        if (!o.error.empty()) allWritten = false;
        Report(o, options, out, err);
        return true;
      },
      // The outcomes waiting to be reported are small, so every picture may start
      // early: the largest go first, and none is left running alone at the end.
      PoolBounds{.maxAhead = jobs.size(),
                 .budget = std::numeric_limits<std::uint64_t>::max() / 2,
                 .weight = [&](std::size_t i) -> std::uint64_t {
                   // A job without an entry has nothing to unpack and weighs 0, so it is placed
                   // after every real entry.
                   return jobs[i].entry != nullptr ? static_cast<std::uint64_t>(jobs[i].entry->UncompressedSize) : 0;
                 },
                 .heaviestFirst = true});
  return allWritten ? 0 : 1;
}

}  // namespace arvenor
