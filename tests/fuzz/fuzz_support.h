// Fuzz inputs that the code under test reads from files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace arvenor::fuzz {

// Writes the input to a file named `name` in a private scratch folder (in memory
// where the system offers one) and returns its path.
std::string WriteInput(const std::uint8_t* data, std::size_t size, const std::string& name);

}  // namespace arvenor::fuzz
