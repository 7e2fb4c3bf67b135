// Reads an archive's table and inflates every entry, as `gtrtool verify` does.
#include <cstdint>

#include "fuzz_support.h"
#include "workers/verify.h"

namespace {

class Silent : public arvenor::UserMessages {
 public:
  void ShowError(const std::string&) override {}
  void ShowInformation(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Silent messages;
  arvenor::VerifyArchive(arvenor::fuzz::WriteInput(data, size, "input.gtr"), messages, 1);
  return 0;
}
