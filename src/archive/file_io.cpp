/*
 * Wraps the system's file descriptor calls behind File, so that every failure becomes a FileError
 * carrying errno and a message built from the path. The Sys helpers hide the differences between
 * Windows and POSIX: wide-path open, 64-bit seek and size, and binary mode. FlagsFor maps
 * File::Mode to open flags. File's methods loop over partial reads and writes and raise errors
 * through Fail. A File owns at most one descriptor, and reopening, moving over it or destroying it
 * closes that descriptor first.
 */
#include "archive/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <filesystem>
// Binary mode stops the Windows runtime from translating line endings in archive bytes. POSIX has
// no such mode, so the flag is 0 there.
#define ARV_O_BINARY _O_BINARY
#else
#include <unistd.h>
#define ARV_O_BINARY 0
#endif

namespace arvenor {

namespace {

#ifdef _WIN32
int SysOpen(const std::string& path, int flags, int mode) {
  // The UTF-8 path goes through ToPath to a wide path, so names with non-ASCII characters open on
  // Windows.
  return ::_wopen(ToPath(path).c_str(), flags, mode);
}
// The count is cast to unsigned, which cuts nothing because Read and WriteAll pass at most 1 GiB
// per call.
long long SysRead(int fd, void* b, std::size_t n) { return ::_read(fd, b, static_cast<unsigned>(n)); }
long long SysWrite(int fd, const void* b, std::size_t n) { return ::_write(fd, b, static_cast<unsigned>(n)); }
long long SysSeek(int fd, std::int64_t p) { return ::_lseeki64(fd, p, SEEK_SET); }
int SysClose(int fd) { return ::_close(fd); }
// _chsize_s returns an error number, not -1. It is mapped to 0 or -1 so that Truncate tests both
// platforms the same way.
int SysTruncate(int fd, std::int64_t size) { return ::_chsize_s(fd, size) == 0 ? 0 : -1; }
int SysSync(int fd) { return ::_commit(fd); }
std::int64_t SysSize(int fd) {
  struct _stat64 st;
  return ::_fstat64(fd, &st) == 0 ? st.st_size : -1;
}
#else
int SysOpen(const std::string& path, int flags, int mode) {
  int fd;
  do {
    // The open is retried while a signal interrupts it. O_CLOEXEC keeps the descriptor out of
    // programs started through exec.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
long long SysRead(int fd, void* b, std::size_t n) { return ::read(fd, b, n); }
long long SysWrite(int fd, const void* b, std::size_t n) { return ::write(fd, b, n); }
long long SysSeek(int fd, std::int64_t p) { return ::lseek(fd, static_cast<off_t>(p), SEEK_SET); }
int SysClose(int fd) { return ::close(fd); }
int SysTruncate(int fd, std::int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)); }
int SysSync(int fd) { return ::fsync(fd); }
std::int64_t SysSize(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}
#endif

int FlagsFor(File::Mode mode) {
  switch (mode) {
    case File::Mode::Read:
      return O_RDONLY | ARV_O_BINARY;
    case File::Mode::ReadWrite:
      return O_RDWR | ARV_O_BINARY;
    case File::Mode::CreateTruncate:
      return O_RDWR | O_CREAT | O_TRUNC | ARV_O_BINARY;
    case File::Mode::CreateExclusive:
      // With O_CREAT, O_EXCL makes the open fail with EEXIST when the name exists.
      return O_RDWR | O_CREAT | O_EXCL | ARV_O_BINARY;
  }
  // Only a Mode value outside the four named ones reaches this line, and it opens read-only.
  return O_RDONLY;
}

}  // namespace

std::string SystemErrorText(int code) {
  // Code 0 means there is no system error, as ReadExact and the format checks pass, so a fixed
  // text is used instead.
  if (code == 0) return "Unknown error";
#ifdef _WIN32
  char buf[256];
  strerror_s(buf, sizeof buf, code);
  return buf;
#else
  return std::strerror(code);
#endif
}

// The message says "create" for the two creating modes and "open" otherwise, for example: Cannot
// open file "a.gtr". No such file or directory.
File::File(const std::string& path, Mode mode) {
  int error = 0;
  if (!TryOpen(path, mode, error)) {
    const bool creating = mode == Mode::CreateTruncate || mode == Mode::CreateExclusive;
    throw FileError(std::string(creating ? "Cannot create file \"" : "Cannot open file \"") + path + "\". " +
                        SystemErrorText(error),
                    error);
  }
}

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

// Moving a File onto itself does nothing. Otherwise the current descriptor is closed, with its
// close error ignored.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) SysClose(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) SysClose(fd_);
}

// A failed TryOpen leaves the File closed but with path_ already set to the new path, which later
// error texts then name.
bool File::TryOpen(const std::string& path, Mode mode, int& error) {
  if (fd_ >= 0) {
    SysClose(fd_);
    fd_ = -1;
  }
  path_ = path;
  fd_ = SysOpen(path, FlagsFor(mode), 0666);
  // errno is read straight after the open, before another call can change it.
  error = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

void File::Fail(const char* what, int code) const {
  throw FileError(std::string(what) + " \"" + path_ + "\". " + SystemErrorText(code), code);
}

// A single read may return fewer bytes than asked, so Read keeps calling. It retries on EINTR and
// stops only when a read returns 0, so a short total means the end of the file.
std::size_t File::Read(void* buffer, std::size_t size) {
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const long long n = SysRead(fd_, p + done, std::min<std::size_t>(size - done, 1u << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read file", errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void File::ReadExact(void* buffer, std::size_t size) {
  if (Read(buffer, size) != size) {
    // The code is 0 because reaching the end of the file is not a system error.
    throw FileError("Read beyond end of file \"" + path_ + "\"", 0);
  }
}

void File::WriteAll(const void* buffer, std::size_t size) {
  const auto* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const long long n = SysWrite(fd_, p + done, std::min<std::size_t>(size - done, 1u << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write file", errno);
    }
    // A write that returns 0 makes no progress. It is reported as ENOSPC rather than looped on
    // forever.
    if (n == 0) Fail("Cannot write file", ENOSPC);
    done += static_cast<std::size_t>(n);
  }
}

void File::Seek(std::int64_t position) {
  // A negative position is refused with EINVAL before any system call.
  if (position < 0) Fail("Cannot seek in file", EINVAL);
  if (SysSeek(fd_, position) < 0) Fail("Cannot seek in file", errno);
}

std::int64_t File::Size() const {
  const std::int64_t size = SysSize(fd_);
  if (size < 0) Fail("Cannot read the size of file", errno);
  return size;
}

void File::Truncate(std::int64_t size) {
  if (SysTruncate(fd_, size) != 0) Fail("Cannot change the size of file", errno);
}

void File::Sync() {
  if (SysSync(fd_) != 0) Fail("Cannot write file", errno);
}

// fd_ becomes -1 before the close, so a close that fails and raises still leaves the File closed
// and the destructor will not close the descriptor again.
void File::Close() {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  if (SysClose(fd) != 0) Fail("Cannot write file", errno);
}

}  // namespace arvenor
