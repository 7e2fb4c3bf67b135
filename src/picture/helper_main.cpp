// arvenor-picture-decoder: decodes pictures with DevIL for PictureDecoder, one at a time,
// in a sandbox like a desktop thumbnailer's. Requests come on stdin, answers go to stdout
// (picture_protocol.h); the pixels go into a shared memory block that the client hands
// over for each picture. A crash or a hang here costs the client one picture.
//
//   arvenor-picture-decoder [--memory-limit BYTES] [--parent PID]
#include <IL/il.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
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

bool WriteAll(int fd, const void* buffer, std::size_t size) {
  const auto* p = static_cast<const char*>(buffer);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool Send(const protocol::ResponseHeader& header, const std::string& message) {
  std::string record(reinterpret_cast<const char*>(&header), sizeof header);
  record += message;
  return WriteAll(STDOUT_FILENO, record.data(), record.size());
}

// Reads exactly `size` bytes from the socket; `received` gets the first descriptor that
// comes with them (-1 if none), any others are closed.
bool ReadWithDescriptor(int fd, void* buffer, std::size_t size, int& received) {
  received = -1;
  auto* p = static_cast<char*>(buffer);
  while (size > 0) {
    iovec part{p, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < count; ++i) {
        int got;
        std::memcpy(&got, CMSG_DATA(c) + i * sizeof(int), sizeof got);
        if (received < 0) received = got;
        else close(got);
      }
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Takes the client's block and writes the pixels into it, top row first; tells the
// client how they lie. False when the client is gone.
bool SendPixels(const protocol::ResponseHeader& header, const std::uint8_t* pixels, bool bottomUp) {
  protocol::BlockHeader block;
  int fd = -1;
  if (!ReadWithDescriptor(STDIN_FILENO, &block, sizeof block, fd)) return false;
  protocol::WrittenHeader written;
  written.status = static_cast<std::int32_t>(PictureStatus::Refused);
  void* map = MAP_FAILED;
  if (block.magic == protocol::kBlockMagic && fd >= 0 && block.size >= header.pixelBytes)
    map = mmap(nullptr, header.pixelBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (fd >= 0) close(fd);
  if (map != MAP_FAILED) {
    const std::size_t row = static_cast<std::size_t>(header.width) * 4;
    auto* out = static_cast<std::uint8_t*>(map);
    if (!bottomUp) {
      std::memcpy(out, pixels, header.pixelBytes);
    } else {
      for (std::int32_t y = 0; y < header.height; ++y)
        std::memcpy(out + static_cast<std::size_t>(y) * row,
                    pixels + static_cast<std::size_t>(header.height - 1 - y) * row, row);
    }
    munmap(map, header.pixelBytes);
    written.status = static_cast<std::int32_t>(PictureStatus::Decoded);
    written.layout = {0, static_cast<std::uint32_t>(row), protocol::kTopRowFirst};
    written.pixelBytes = header.pixelBytes;
  }
  return WriteAll(STDOUT_FILENO, &written, sizeof written);
}

// DevIL's memory. Large blocks are mapped each on its own, as the C library does, so a
// DevIL that reads past a small buffer meets the end of the heap as it would without
// this. Freed large blocks are kept for the next picture while pictures keep coming:
// bringing fresh pages in costs more than DevIL's decoding itself, and a picture of the
// same size as the last one needs none. After a quiet spell they go back to the system.
constexpr std::size_t kLargeBlock = std::size_t{1} << 20;
constexpr std::size_t kKeptBytes = std::size_t{256} << 20;

struct LargeBlocks {
  std::unordered_map<const void*, std::size_t> used;
  std::vector<std::pair<void*, std::size_t>> kept;  // oldest first
  std::size_t keptBytes = 0;

  void Drop(std::size_t i) {
    munmap(kept[i].first, kept[i].second);
    keptBytes -= kept[i].second;
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
  }
  void DropAll() {
    while (!kept.empty()) Drop(0);
  }
};

LargeBlocks& Blocks() {
  static LargeBlocks* blocks = new LargeBlocks;
  return *blocks;
}

void* ILAPIENTRY DevilAllocate(const ILsizei size) {
  if (size < kLargeBlock) return std::malloc(size);
  LargeBlocks& blocks = Blocks();
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t bytes = (size + page - 1) / page * page;
  std::size_t best = blocks.kept.size();
  for (std::size_t i = 0; i < blocks.kept.size(); ++i) {
    const std::size_t have = blocks.kept[i].second;
    if (have >= bytes && have / 2 <= bytes && (best == blocks.kept.size() || have < blocks.kept[best].second))
      best = i;
  }
  if (best < blocks.kept.size()) {
    const auto [memory, have] = blocks.kept[best];
    blocks.kept.erase(blocks.kept.begin() + static_cast<std::ptrdiff_t>(best));
    blocks.keptBytes -= have;
    blocks.used[memory] = have;
    return memory;
  }
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED && !blocks.kept.empty()) {
    blocks.DropAll();  // room within the memory limit
    memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  }
  if (memory == MAP_FAILED) return nullptr;
  madvise(memory, bytes, MADV_HUGEPAGE);
  blocks.used[memory] = bytes;
  return memory;
}

void ILAPIENTRY DevilFree(const void* memory) {
  if (memory == nullptr) return;
  LargeBlocks& blocks = Blocks();
  const auto found = blocks.used.find(memory);
  if (found == blocks.used.end()) {
    std::free(const_cast<void*>(memory));
    return;
  }
  blocks.kept.emplace_back(const_cast<void*>(memory), found->second);
  blocks.keptBytes += found->second;
  blocks.used.erase(found);
  while (blocks.keptBytes > kKeptBytes) blocks.Drop(0);
}

// Waits for the next request; the kept blocks go after a quiet spell.
void AwaitRequest() {
  pollfd request{STDIN_FILENO, POLLIN, 0};
  int ready;
  while ((ready = poll(&request, 1, 20000)) < 0 && errno == EINTR) {
  }
  if (ready == 0) Blocks().DropAll();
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
  ilSetMemory(DevilAllocate, DevilFree);
  protocol::ResponseHeader ready;
  ready.status = protocol::kReady;
  protocol::StoreQuery(FreshDevilQuery(), ready);
  if (!Send(ready, "")) return 1;

  for (;;) {
    AwaitRequest();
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
      if (!Send(header, message)) return 1;
      if (header.pixelBytes > 0 && !SendPixels(header, picture.pixels(), picture.bottomUp())) return 1;
    }
  }
}
