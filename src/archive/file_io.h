// Plain file access with errors raised as exceptions that carry the system's
// error number and a description fit to show the user.
#pragma once

#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace arvenor {

// A failed file operation. `code` is the system's error number, or 0 when there is none.
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& description, int code) : std::runtime_error(description), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Conversions between the UTF-8 path strings used throughout and file-system paths.
inline std::filesystem::path ToPath(const std::string& s) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(s.begin(), s.end()));
#else
  return std::filesystem::path(s);
#endif
}
inline std::string FromPath(const std::filesystem::path& p) {
#ifdef _WIN32
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
#else
  return p.string();
#endif
}

// The system's text for an error number ("No space left on device").
std::string SystemErrorText(int code);

class File {
 public:
  enum class Mode {
    Read,            // existing file, reading only
    ReadWrite,       // existing file, reading and writing, not truncated
    CreateTruncate,  // created or emptied, reading and writing
    CreateExclusive  // created anew; fails when the name exists
  };

  File() = default;
  // Opens `path`; raises FileError ("Cannot open file "...". reason").
  File(const std::string& path, Mode mode);
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens without raising: returns false and sets `error` to the error number.
  bool TryOpen(const std::string& path, Mode mode, int& error);

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // Reads up to `size` bytes, fewer only at the end of the file.
  std::size_t Read(void* buffer, std::size_t size);
  // Reads exactly `size` bytes; the end of the file is an error.
  void ReadExact(void* buffer, std::size_t size);
  void WriteAll(const void* buffer, std::size_t size);
  void Seek(std::int64_t position);
  std::int64_t Size() const;
  void Truncate(std::int64_t size);
  // Flushes the file's data to the disk.
  void Sync();
  // Closes the file, raising an error the system reports on closing.
  void Close();

 private:
  [[noreturn]] void Fail(const char* what, int code) const;

  int fd_ = -1;
  std::string path_;
};

}  // namespace arvenor
