// Classifies a texture by its header and names the code.
#include <cstdint>

#include "archive/entry_types.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = arvenor::fuzz::WriteInput(data, size, "input.dds");
  const std::int32_t code = arvenor::ClassifyFile(path);
  if (arvenor::EntryTypeName(code).empty()) __builtin_trap();
  if (arvenor::DetectDDSType(path) != code) __builtin_trap();
  return 0;
}
