// Decodes a model and builds its draw lists: every index the model view follows.
#include <cstdint>
#include <string>

#include "model/draw_lists.h"
#include "model/gmt100.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  arvenor::TGMT100 model;
  std::string error;
  if (arvenor::DecodeGMT100(data, size, model, error)) {
    arvenor::BuildDrawLists(model);
    std::vector<unsigned char> section;
    arvenor::EncodeMaterialSection(model, section);
  }
  return 0;
}
