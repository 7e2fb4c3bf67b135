// arvenor-picture-decoder: decodes pictures with DevIL for PictureDecoder, one at a time,
// in a sandbox like a desktop thumbnailer's. Requests come on stdin, answers go to stdout
// (picture_protocol.h). A crash or a hang here costs the client one picture.
//
//   arvenor-picture-decoder [--memory-limit BYTES] [--parent PID]
#include <IL/il.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "picture/devil_decode.h"
#include "picture/picture_protocol.h"

#if defined(__SANITIZE_ADDRESS__)
#define ARVENOR_HELPER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARVENOR_HELPER_ASAN 1
#endif
#endif

namespace {

using namespace arvenor::picture;

void Limit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  if (setrlimit(resource, &limit) != 0) _exit(3);
}

// Nothing of the client in reach, no files written, bounded memory, killed with the
// thread that started it.
void EnterSandbox(std::uint64_t memoryLimit, long parent) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) _exit(3);
  if (parent > 0 && getppid() != parent) _exit(0);  // the client is already gone
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) _exit(3);
  if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
    for (int fd = 3; fd < 1024; ++fd) close(fd);
  }
  Limit(RLIMIT_FSIZE, 0);
  Limit(RLIMIT_CORE, 0);
#ifndef ARVENOR_HELPER_ASAN
  // AddressSanitizer reserves terabytes of address space for itself.
  Limit(RLIMIT_AS, memoryLimit);
#else
  (void)memoryLimit;
#endif
  if (chdir("/") != 0) _exit(3);
}

bool ReadAll(int fd, void* buffer, std::size_t size) {
  auto* p = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, std::vector<iovec> parts) {
  std::size_t first = 0;
  while (first < parts.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(parts.size() - first, IOV_MAX));
    ssize_t n = writev(fd, parts.data() + first, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    while (n > 0 && first < parts.size()) {
      iovec& part = parts[first];
      const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), part.iov_len);
      part.iov_base = static_cast<char*>(part.iov_base) + take;
      part.iov_len -= take;
      n -= static_cast<ssize_t>(take);
      if (part.iov_len == 0) ++first;
    }
  }
  return true;
}

bool Send(const protocol::ResponseHeader& header, const std::string& message, const std::uint8_t* pixels,
          bool bottomUp) {
  std::vector<iovec> parts;
  parts.push_back({const_cast<protocol::ResponseHeader*>(&header), sizeof header});
  if (!message.empty()) parts.push_back({const_cast<char*>(message.data()), message.size()});
  if (header.pixelBytes > 0) {
    const std::size_t row = static_cast<std::size_t>(header.width) * 4;
    if (!bottomUp) {
      parts.push_back({const_cast<std::uint8_t*>(pixels), header.pixelBytes});
    } else {
      for (std::int32_t y = header.height - 1; y >= 0; --y)
        parts.push_back({const_cast<std::uint8_t*>(pixels) + static_cast<std::size_t>(y) * row, row});
    }
  }
  return WriteAll(STDOUT_FILENO, std::move(parts));
}

// Test switch: a picture that starts with a marker crashes or hangs this process.
void TestFault(const std::string& start) {
  if (start.rfind(protocol::kCrashMarker, 0) == 0) raise(SIGSEGV);
  if (start.rfind(protocol::kHangMarker, 0) == 0)
    for (;;) pause();
}

void TestFaultOfFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char head[32] = {};
  const ssize_t n = read(fd, head, sizeof head);
  close(fd);
  if (n > 0) TestFault(std::string(head, static_cast<std::size_t>(n)));
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t memoryLimit = std::uint64_t{1} << 30;
  long parent = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--memory-limit") == 0) memoryLimit = std::strtoull(argv[i + 1], nullptr, 10);
    else if (std::strcmp(argv[i], "--parent") == 0) parent = std::strtol(argv[i + 1], nullptr, 10);
  }
  EnterSandbox(memoryLimit, parent);
  const char* faults = std::getenv(protocol::kTestFaultsVariable);
  const bool testFaults = faults != nullptr && std::strcmp(faults, "1") == 0;

  ilInit();
  protocol::ResponseHeader ready;
  ready.status = protocol::kReady;
  protocol::StoreQuery(FreshDevilQuery(), ready);
  if (!Send(ready, "", nullptr, false)) return 1;

  for (;;) {
    protocol::RequestHeader request;
    if (!ReadAll(STDIN_FILENO, &request, sizeof request)) return 0;  // the client closed
    const bool fromBytes = request.source == protocol::kFromBytes;
    if (request.magic != protocol::kRequestMagic || request.pathLength > protocol::kMaxPathLength ||
        (!fromBytes && (request.source != protocol::kFromFile || request.dataLength != 0)) ||
        request.dataLength > std::min(protocol::kMaxDataLength, memoryLimit))
      return 2;
    std::string path(request.pathLength, '\0');
    if (!ReadAll(STDIN_FILENO, path.data(), path.size())) return 0;
    std::vector<char> bytes;
    if (fromBytes) {
      bytes.resize(static_cast<std::size_t>(request.dataLength));
      if (!ReadAll(STDIN_FILENO, bytes.data(), bytes.size())) return 0;
    }
    if (testFaults) {
      if (fromBytes) TestFault(std::string(bytes.data(), std::min<std::size_t>(bytes.size(), 32)));
      else TestFaultOfFile(path);
    }

    protocol::ResponseHeader header;
    std::string message;
    {
      DevilPicture picture;
      message = fromBytes ? picture.LoadBytes(bytes.data(), bytes.size(), path, request.level, header)
                          : picture.Load(path, request.level, header);
      if (message.size() > protocol::kMaxMessageLength) message.resize(protocol::kMaxMessageLength);
      header.messageLength = static_cast<std::uint32_t>(message.size());
      if (!Send(header, message, picture.pixels(), picture.bottomUp())) return 1;
    }
  }
}
