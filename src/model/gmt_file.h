// The model of the GMT entry last shown, the proof of which file content it was
// decoded from, and the write-back of its materials into that file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/user_messages.h"
#include "model/gmt100.h"

namespace arvenor {

// A 64-bit hash of a byte range, for telling whether a file still holds what was read.
std::uint64_t HashBytes(const unsigned char* data, std::size_t size);

// Identifies the file content a model was decoded from. Valid only after a
// successful decode; the write-back refuses any file that does not match it.
struct GMTFileStamp {
  bool Valid = false;
  std::string Path;
  std::int64_t Size = 0;
  std::uint64_t Hash = 0;
  // The material section as decoded: where it starts in the file and how long it is.
  std::int32_t MaterialOffset = 0;
  std::int64_t SectionLength = 0;
};

// A model together with the stamp of its file. Load and clear them together:
// loading into `GMTModel` alone leaves a stale stamp behind.
struct LoadedGMTModel {
  TGMT100 GMTModel;
  GMTFileStamp Source;

  void Clear() {
    GMTModel = TGMT100{};
    Source = GMTFileStamp{};
  }
};

// Reads `path` with one read and decodes it into `loaded.GMTModel`, stamping the
// result. On a decoder error both model and stamp are empty; on an input/output
// error (the message is the error alone) both stay as they were.
bool LoadGMT100File(const std::string& path, LoadedGMTModel& loaded, UserMessages& messages);

enum class WriteBackResult {
  Written,             // the section was rewritten
  NoFile,              // no file at the path
  NotDecodedFromFile,  // the model is not a successful decode of the file's current content
  Failed               // opening, reading, positioning or writing failed
};

// Rewrites the material section of the file at `path` in place from
// `loaded.GMTModel`: at file offset 4 + MaterialOffset, with the length it had,
// every other byte and the file's length unchanged. Nothing is reported. `path`
// must be the very path string the model was loaded from, and the file must still
// hold the bytes that were decoded. After a
// write the stamp follows the file's new content, so the write-back can be
// repeated; after a failure in the middle of writing the stamp is cleared, since
// the file's content is then unknown.
WriteBackResult WriteBackMaterials(LoadedGMTModel& loaded, const std::string& path);

}  // namespace arvenor
