// PictureDecoder on POSIX systems: the helper is a child process joined by a socket pair.
// It writes each picture's pixels into a shared memory block made here, which the
// picture then uses in place: the pixels cross no pipe and are not copied again.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "picture/header_check.h"
#include "picture/picture_decoder.h"
#include "picture/picture_protocol.h"

namespace arvenor::picture {

namespace {

using Clock = std::chrono::steady_clock;

enum class Io { Ok, Eof, Timeout };

// Reads exactly `size` bytes unless the peer closes or the deadline passes.
Io ReadExact(int fd, void* buffer, std::size_t size, Clock::time_point deadline) {
  auto* p = static_cast<char*>(buffer);
  while (size > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Io::Timeout;
    pollfd pfd{fd, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 60000)) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Io::Eof;
    if (ready == 0) continue;
    const ssize_t n = read(fd, p, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Io::Eof;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return Io::Ok;
}

bool SendAll(int fd, const void* buffer, std::size_t size) {
  const auto* p = static_cast<const char*>(buffer);
  while (size > 0) {
    const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Sends `size` bytes with the descriptor `fd` attached.
bool SendWithDescriptor(int socket, const void* buffer, std::size_t size, int fd) {
  iovec part{const_cast<void*>(buffer), size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  if (fd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  ssize_t n;
  while ((n = sendmsg(socket, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  if (n < 0) return false;
  const auto sent = static_cast<std::size_t>(n);
  return sent == size || SendAll(socket, static_cast<const char*>(buffer) + sent, size - sent);
}

// A shared memory block for one picture's pixels, mapped here. Its size is sealed, so
// the helper, which writes into it, cannot shrink it under this process's mapping.
struct Block {
  int fd = -1;
  std::uint8_t* map = nullptr;
  std::size_t size = 0;
};

void FreeBlock(Block& block) noexcept {
  if (block.map != nullptr) munmap(block.map, block.size);
  if (block.fd >= 0) close(block.fd);
  block = {};
}

// Blocks of pictures that were let go, kept for the next pictures of about the same size:
// their pages are in place already, which saves more time than the copy into them takes.
// Shared by the decoder and the pictures it made, which may outlive it.
class BlockPool {
 public:
  ~BlockPool() {
    for (Block& block : spare_) FreeBlock(block);
  }

  // A block of at least `bytes`; fd < 0 when none could be made.
  Block Take(std::size_t bytes) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (std::size_t i = 0; i < spare_.size(); ++i) {
        if (spare_[i].size >= bytes && spare_[i].size - bytes <= std::max(bytes, kSmallBlock)) {
          Block block = spare_[i];
          spare_.erase(spare_.begin() + static_cast<std::ptrdiff_t>(i));
          spareBytes_ -= block.size;
          return block;
        }
      }
    }
    return Make(bytes);
  }

  void Give(Block block) noexcept {
    if (block.size > kSpareBytes) {
      FreeBlock(block);
      return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    spare_.push_back(block);
    spareBytes_ += block.size;
    while (spare_.size() > kSpareBlocks || spareBytes_ > kSpareBytes) {
      spareBytes_ -= spare_.front().size;
      FreeBlock(spare_.front());
      spare_.erase(spare_.begin());
    }
  }

 private:
  // Enough for the last two pictures of 4096 x 4096 and smaller.
  static constexpr std::size_t kSpareBlocks = 2;
  static constexpr std::size_t kSpareBytes = std::size_t{160} << 20;
  static constexpr std::size_t kSmallBlock = std::size_t{1} << 20;

  static Block Make(std::size_t bytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    Block block;
    block.size = (std::max<std::size_t>(bytes, 1) + page - 1) / page * page;
    block.fd = memfd_create("arvenor-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (block.fd < 0) return {};
    if (ftruncate(block.fd, static_cast<off_t>(block.size)) != 0 ||
        fcntl(block.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
      FreeBlock(block);
      return {};
    }
    // Populated now: bringing the pages in at once costs much less than page by page.
    void* map = mmap(nullptr, block.size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, block.fd, 0);
    if (map == MAP_FAILED) {
      close(block.fd);
      return {};
    }
    block.map = static_cast<std::uint8_t*>(map);
    return block;
  }

  std::mutex lock_;
  std::vector<Block> spare_;
  std::size_t spareBytes_ = 0;
};

// Gives a picture's block back to the pool when the picture is done with it.
class BlockOwner : public PixelBuffer::Owner {
 public:
  BlockOwner(std::weak_ptr<BlockPool> pool, Block block) : pool_(std::move(pool)), block_(block) {}
  ~BlockOwner() override {
    if (const std::shared_ptr<BlockPool> pool = pool_.lock()) pool->Give(block_);
    else FreeBlock(block_);
  }

 private:
  std::weak_ptr<BlockPool> pool_;
  Block block_;
};

}  // namespace

struct PictureDecoder::Impl {
  PictureDecoderOptions options;
  pid_t pid = 0;
  int fd = -1;
  PictureQuery fresh;
  // The helper ends with the thread that started it (it must not outlive a client
  // that died), so a decoder that moved to another thread starts a new one there.
  std::thread::id starter;
  std::shared_ptr<BlockPool> blocks = std::make_shared<BlockPool>();

  // Starts the helper and takes its handshake; returns the failure in words.
  std::string Start() {
    const std::string& path = options.helperPath;
    if (::access(path.c_str(), X_OK) != 0)
      return "the picture decoder " + path + " cannot be run: " + std::strerror(errno);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
      return std::string("no socket for the picture decoder: ") + std::strerror(errno);
    // Large buffers: a picture crosses in a few steps instead of hundreds.
    const int buffer = 4 << 20;
    for (int end : pair) {
      setsockopt(end, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
      setsockopt(end, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    }
    const std::string limit = std::to_string(options.memoryLimit);
    const std::string parent = std::to_string(::getpid());
    const char* argv[] = {path.c_str(), "--memory-limit", limit.c_str(), "--parent", parent.c_str(), nullptr};
    const pid_t child = fork();
    if (child < 0) {
      const int error = errno;
      close(pair[0]);
      close(pair[1]);
      return std::string("cannot start the picture decoder: ") + std::strerror(error);
    }
    if (child == 0) {
      // Only async-signal-safe calls between fork and exec.
      if (dup2(pair[1], STDIN_FILENO) < 0 || dup2(pair[1], STDOUT_FILENO) < 0) _exit(127);
      if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
        for (int f = 3; f < 1024; ++f) close(f);
      execv(argv[0], const_cast<char* const*>(argv));
      _exit(127);
    }
    close(pair[1]);
    pid = child;
    fd = pair[0];
    protocol::ResponseHeader ready;
    const Io io = ReadExact(fd, &ready, sizeof ready, Clock::now() + std::max(options.timeLimit, std::chrono::milliseconds(5000)));
    if (io != Io::Ok || ready.magic != protocol::kResponseMagic || ready.status != protocol::kReady ||
        ready.messageLength != 0 || ready.pixelBytes != 0) {
      const std::string how = io == Io::Timeout ? "did not answer" : Ended();
      return "the picture decoder " + path + " did not start: " + how;
    }
    fresh = protocol::LoadQuery(ready);
    return "";
  }

  // Waits for the helper that closed its end; describes how it ended.
  std::string Ended() {
    if (fd >= 0) close(fd);
    fd = -1;
    if (pid <= 0) return "it ended";
    int status = 0;
    pid_t got;
    // It closed the socket, so it is exiting; kill it anyway should it linger.
    for (int i = 0; i < 100 && (got = waitpid(pid, &status, WNOHANG)) == 0; ++i) usleep(2000);
    if (got == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    pid = 0;
    if (WIFSIGNALED(status)) {
      const int sig = WTERMSIG(status);
      const char* name = sigabbrev_np(sig);
      return "killed by signal " + std::to_string(sig) + (name ? std::string(" (SIG") + name + ")" : "");
    }
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    return "it ended";
  }

  void Kill() {
    if (fd >= 0) close(fd);
    fd = -1;
    if (pid > 0) {
      kill(pid, SIGKILL);
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid = 0;
  }

  DecodedPicture Failure(PictureStatus status, std::string message) const {
    DecodedPicture r;
    r.status = status;
    r.query = fresh;
    r.message = std::move(message);
    return r;
  }

  // A picture file at `path`, or (with `data`) `size` bytes of one whose kind the
  // extension `path` names.
  DecodedPicture Decode(const std::string& path, int level, const void* data = nullptr, std::size_t size = 0) {
    const bool fromBytes = data != nullptr;
    for (int attempt = 0;; ++attempt) {
      if (pid != 0 && starter != std::this_thread::get_id()) Kill();
      if (pid == 0) {
        starter = std::this_thread::get_id();
        if (std::string error = Start(); !error.empty()) {
          Kill();
          return Failure(PictureStatus::HelperUnavailable, error);
        }
      }
      if (options.headerChecks) {
        const std::string reason =
            fromBytes ? CheckPictureHeader("picture." + path, static_cast<const std::uint8_t*>(data),
                                           std::min(size, kPictureHeaderBytes), size, options.memoryLimit)
                      : CheckPictureFile(path, options.memoryLimit);
        if (!reason.empty()) {
          DecodedPicture r = Failure(PictureStatus::Refused, reason);
          r.level = level;
          return r;
        }
      }
      if (path.size() > protocol::kMaxPathLength) return Failure(PictureStatus::LoadFailed, "the path is too long");
      if (fromBytes && size > std::min<std::uint64_t>(protocol::kMaxDataLength, options.memoryLimit)) {
        DecodedPicture r = Failure(PictureStatus::Refused, "the picture is larger than the memory limit");
        r.level = level;
        return r;
      }
      protocol::RequestHeader request;
      request.level = level;
      request.pathLength = static_cast<std::uint32_t>(path.size());
      if (fromBytes) {
        request.source = protocol::kFromBytes;
        request.dataLength = size;
      }
      const Clock::time_point deadline = Clock::now() + options.timeLimit;
      if (!SendAll(fd, &request, sizeof request) || !SendAll(fd, path.data(), path.size()) ||
          (fromBytes && !SendAll(fd, data, size))) {
        // The helper died while idle: start another one, once.
        Kill();
        if (attempt == 0) continue;
        return Failure(PictureStatus::Crashed, "the picture decoder stopped before it read the request");
      }
      return Answer(level, deadline);
    }
  }

  DecodedPicture Answer(int level, Clock::time_point deadline) {
    protocol::ResponseHeader header;
    DecodedPicture r;
    r.level = level;
    Io io = ReadExact(fd, &header, sizeof header, deadline);
    std::string problem;
    if (io == Io::Ok) {
      problem = protocol::CheckResponse(header, options.memoryLimit);
      if (problem.empty() && header.status == protocol::kReady) problem = "an unexpected greeting";
    }
    if (io == Io::Ok && problem.empty()) {
      r.message.resize(header.messageLength);
      io = ReadExact(fd, r.message.data(), r.message.size(), deadline);
    }
    Block block;
    bool refused = false;
    if (io == Io::Ok && problem.empty() && header.pixelBytes > 0) {
      // The pixels: a block for them to the helper, then its word that they are in it.
      // Without a block (no memory for one) the helper answers that it wrote nothing.
      block = blocks->Take(header.pixelBytes);
      protocol::BlockHeader offer;
      offer.size = block.size;
      protocol::WrittenHeader written;
      io = SendWithDescriptor(fd, &offer, sizeof offer, block.fd) ? ReadExact(fd, &written, sizeof written, deadline)
                                                                  : Io::Eof;
      if (io == Io::Ok) problem = protocol::CheckWritten(written, header, block.size);
      if (io == Io::Ok && problem.empty()) {
        if (written.status == static_cast<std::int32_t>(PictureStatus::Refused)) {
          refused = true;
        } else {
          r.rgba = PixelBuffer::Adopt(block.map + written.layout.offset, written.pixelBytes,
                                      std::make_unique<BlockOwner>(blocks, block));
          block = {};
        }
      }
      if (block.fd >= 0) blocks->Give(block);
    }
    if (io == Io::Timeout) {
      Kill();
      return Failure(PictureStatus::TimedOut, "the picture decoder took longer than " +
                                                 std::to_string(options.timeLimit.count()) + " ms and was stopped");
    }
    if (io == Io::Eof) return Failure(PictureStatus::Crashed, "the picture decoder crashed: " + Ended());
    if (!problem.empty()) {
      Kill();
      return Failure(PictureStatus::Crashed, "the picture decoder sent " + problem);
    }
    if (refused) {
      return Failure(PictureStatus::Refused, "no memory for the pixels of a " + std::to_string(header.width) + " x " +
                                                 std::to_string(header.height) + " picture within the memory limit");
    }
    r.status = static_cast<PictureStatus>(header.status);
    r.ilError = header.ilError;
    r.query = protocol::LoadQuery(header);
    r.width = header.width;
    r.height = header.height;
    r.mipLevels = header.mipLevels;
    return r;
  }
};

std::string DefaultPictureHelperPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "arvenor-picture-decoder";
  return (self.parent_path() / "arvenor-picture-decoder").string();
}

PictureDecoder::PictureDecoder(PictureDecoderOptions options) : impl_(std::make_unique<Impl>()) {
  if (options.helperPath.empty()) options.helperPath = DefaultPictureHelperPath();
  impl_->options = std::move(options);
}

PictureDecoder::~PictureDecoder() { impl_->Kill(); }

DecodedPicture PictureDecoder::Decode(const std::string& path, int mipLevel) { return impl_->Decode(path, mipLevel); }

DecodedPicture PictureDecoder::DecodeBytes(const void* data, std::size_t size, const std::string& extension,
                                           int mipLevel) {
  static const char kNothing = 0;
  return impl_->Decode(extension, mipLevel, data != nullptr ? data : &kNothing, data != nullptr ? size : 0);
}

const PictureQuery& PictureDecoder::freshQuery() const { return impl_->fresh; }

long PictureDecoder::helperId() const { return impl_->pid; }

void PictureDecoder::Stop() { impl_->Kill(); }

}  // namespace arvenor::picture
