/*
 * Gives the fuzz targets their checks, scratch files and text clean-up. A failed check aborts the
 * process, which the fuzzer records as a crash. Scratch files share one directory, made on the
 * first write.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace toval::fuzz {
namespace {

// One directory per process, removed at its end.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::random_device seed;
    std::uniform_int_distribution<int> digits(0, 999999);
    const auto base = std::filesystem::temp_directory_path();
    do {
      char name[16];
      std::snprintf(name, sizeof name, "FZ%06d", digits(seed));
      // create_directory gives false when the name already exists, so another number is drawn;
      // other failures throw.
      path_ = base / name;
    } while (!std::filesystem::create_directory(path_));
  }
  ~ScratchDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

std::string WriteScratchFile(std::string_view name, const std::uint8_t* data,
                             std::size_t size) {
  static const ScratchDirectory directory;
  const std::filesystem::path path = directory.path() / name;
  // A later call with the same name replaces the earlier contents.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data),
             static_cast<std::streamsize>(size));
  // Closing flushes the buffer, so the check below also catches a write that fails only then.
  file.close();
  Require(file.good(), "scratch file written");
  return path.string();
}

std::string NoNul(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // A space in place of each NUL keeps the length and the other positions.
    if (c == '\0') c = ' ';
  }
  return result;
}

std::string UpperNoNul(std::string_view text) {
  std::string result = NoNul(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

}  // namespace toval::fuzz
