// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace toval::fuzz {

// Ends the process with a message when `condition` is false, so that the
// fuzzer records the input as a finding.
void Require(bool condition, const char* what);

// Writes the bytes to `name` in this process's scratch directory (an 8.3
// name under the system's temporary directory) and gives its path.
std::string WriteScratchFile(std::string_view name, const std::uint8_t* data,
                             std::size_t size);

// The text with every ASCII "a" to "z" raised and every NUL made a blank:
// what the writers put in a header field or an area line.
std::string UpperNoNul(std::string_view text);
std::string NoNul(std::string_view text);

}  // namespace toval::fuzz
