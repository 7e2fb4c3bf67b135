#include "archive/extract.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>
#include <zlib.h>

#include "archive/work_folder.h"

namespace arvenor {

namespace {

constexpr std::size_t kChunkSize = 256 * 1024;

class Inflater {
 public:
  Inflater() {
    stream_.zalloc = Z_NULL;
    stream_.zfree = Z_NULL;
    stream_.opaque = Z_NULL;
    stream_.next_in = Z_NULL;
    stream_.avail_in = 0;
    status_ = inflateInit(&stream_);
  }
  ~Inflater() {
    if (status_ == Z_OK) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  int status() const { return status_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  int status_;
};

}  // namespace

std::string ZlibErrorText(int code) { return zError(code); }

int DecodeEntry(const TGTREntry& entry, std::int32_t entryCount, File& archive, const ChunkSink& sink) {
  const std::int64_t start = static_cast<std::int64_t>(entry.Offset) + DataAreaStart(entryCount);
  const std::int64_t size = entry.CompressedSize;
  if (entry.Offset < 0 || size < 0 || start + size > archive.Size()) {
    throw FileError("Read beyond end of file \"" + archive.path() + "\"", 0);
  }
  archive.Seek(start);

  std::vector<unsigned char> in(static_cast<std::size_t>(std::min<std::int64_t>(size, kChunkSize)));
  std::int64_t remaining = size;
  auto readChunk = [&]() {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(remaining, static_cast<std::int64_t>(in.size())));
    archive.ReadExact(in.data(), n);
    remaining -= static_cast<std::int64_t>(n);
    return n;
  };

  if (entry.UncompressedSize == entry.CompressedSize) {
    while (remaining > 0) {
      const std::size_t n = readChunk();
      sink(in.data(), n);
    }
    return Z_OK;
  }

  Inflater inflater;
  if (inflater.status() != Z_OK) return inflater.status();
  z_stream& zs = inflater.stream();
  std::vector<unsigned char> out(kChunkSize);
  for (;;) {
    if (zs.avail_in == 0) {
      if (remaining == 0) return Z_BUF_ERROR;  // the stream ends before its end marker
      zs.avail_in = static_cast<uInt>(readChunk());
      zs.next_in = in.data();
    }
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int ret = inflate(&zs, Z_NO_FLUSH);
    const std::size_t produced = out.size() - zs.avail_out;
    if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) return ret;
    if (produced > 0) sink(out.data(), produced);
    if (ret == Z_STREAM_END) return Z_OK;
  }
}

bool ExtractEntry(const ArchiveTable& table, std::int32_t position, const std::string& outputPath,
                  const std::string& archivePath, UserMessages& messages, FolderNameIndex* index) {
  const TGTREntry& entry = table.GTREntries.at(static_cast<std::size_t>(position));
  const auto [folder, name] = SplitPath(outputPath);
  const std::string upperName = UpperCaseAscii(name);

  try {
    File archive(archivePath, File::Mode::Read);
    const std::string target = index ? index->Claim(upperName) : ClaimEntryFile(folder, upperName);
    File output(target, File::Mode::CreateTruncate);
    const int status = DecodeEntry(entry, table.GTRHeader.EntryCount, archive,
                                   [&](const unsigned char* data, std::size_t n) { output.WriteAll(data, n); });
    if (status != Z_OK) {
      output.Truncate(0);
      output.Close();
      messages.ShowError(ZlibErrorText(status));
      return false;
    }
    output.Close();
    return true;
  } catch (const std::bad_alloc&) {
    messages.ShowError(kExtractNoMemoryText);
    return false;
  }
}

}  // namespace arvenor
