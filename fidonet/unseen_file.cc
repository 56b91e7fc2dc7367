#include "fidonet/unseen_file.h"

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/dos_path.h"
#include "platform/dir_cache.h"
#include "platform/dos_error.h"
#include "platform/unnamed_file.h"
#include "support/text.h"

namespace toval::fidonet {
namespace {

constexpr int kTemporaryNames = 100;

Text TemporaryPath(const Text& dir, int number) {
  return dir + "\\TOVAL$" + text::TwoDigits(number) + ".TMP";
}

}  // namespace

int CreateUnderTemporaryName(const Text& dir, UnseenFile& unseen) {
  int result = platform::kAccessDenied;
  for (int i = 0; i < kTemporaryNames; ++i) {
    const Text path = TemporaryPath(dir, i);
    result = platform::CreateNewFile(path.view(), unseen.file);
    if (result == platform::kOk) {
      unseen.temporary = path;
      return result;
    }
    // Only a name already taken is worth trying the next one for.
    if (result != platform::kAccessDenied ||
        !platform::EntryExists(path.view())) {
      break;
    }
  }
  return result;
}

namespace {

// Copies the unnamed file's bytes into a file under a temporary name, made
// durable, for a file system that cannot link an unnamed file. Gives 0 or
// the DOS error number; on success `unseen` is the copy.
int CopyToTemporary(const Text& dir, UnseenFile& unseen) {
  UnseenFile copy;
  int result = CreateUnderTemporaryName(dir, copy);
  std::array<char, 4096> chunk;
  std::int64_t offset = 0;
  std::size_t got = 0;
  while (result == platform::kOk) {
    result =
        platform::ReadAt(unseen.file, offset, chunk.data(), chunk.size(), got);
    if (result != platform::kOk || got == 0) break;
    result = platform::WriteFile(copy.file, chunk.data(), got);
    offset += static_cast<std::int64_t>(got);
  }
  if (result == platform::kOk) result = platform::SyncFile(copy.file);
  if (result != platform::kOk) {
    DiscardUnseen(copy);
    return result;
  }
  // Best effort: only read, the copy goes on.
  std::ignore = platform::CloseFile(unseen.file);
  unseen = copy;
  return platform::kOk;
}

}  // namespace

int CreateUnseen(const Text& dir, UnseenFile& unseen) {
  unseen.temporary.Clear();
  const int result = platform::CreateUnnamedFile(dir.view(), unseen.file);
  if (result != platform::kUnsupported) return result;
  return CreateUnderTemporaryName(dir, unseen);
}

int NameUnseen(UnseenFile& unseen, const Text& path, bool listed_free) {
  if (unseen.temporary.empty()) {
    const int result =
        platform::NameUnnamedFile(unseen.file, path.view(), listed_free);
    // Closing cannot lose what is durable already.
    if (result == platform::kOk) std::ignore = platform::CloseFile(unseen.file);
    if (result != platform::kUnsupported) return result;
    const int copied = CopyToTemporary(dos_path::DirectoryOf(path), unseen);
    if (copied != platform::kOk) return copied;
  }
  // Some systems rename only a closed file; its data is durable already.
  if (unseen.file.is_open()) std::ignore = platform::CloseFile(unseen.file);
  const int result =
      platform::NameNewFile(unseen.temporary.view(), path.view());
  if (result == platform::kOk) unseen.temporary.Clear();
  return result;
}

void DiscardUnseen(UnseenFile& unseen) {
  // Best effort: the file is dropped.
  if (unseen.file.is_open()) std::ignore = platform::CloseFile(unseen.file);
  if (!unseen.temporary.empty()) {
    // Best effort: the file is dropped.
    std::ignore = platform::RemoveFile(unseen.temporary.view());
    unseen.temporary.Clear();
  }
}

Text TemporaryNamePattern(const Text& dir) { return dir + "\\TOVAL$??.TMP"; }

bool IsTemporaryName(std::string_view name) {
  return name.size() == 12 &&
         std::isdigit(static_cast<unsigned char>(name[6])) != 0 &&
         std::isdigit(static_cast<unsigned char>(name[7])) != 0;
}

void RemoveStaleTemporaries(const platform::RunListings& listings,
                            const Text& dir) {
  std::vector<Text> stale;
  const auto take = [&](std::size_t, std::string_view name) {
    if (IsTemporaryName(name)) {
      stale.push_back(dos_path::Join(dir.view(), name));
    }
  };
  listings.ForEachNameOnce({TemporaryNamePattern(dir).str()}, take);
  // Best effort: a leftover that stays goes at a later run.
  for (const Text& path : stale) {
    std::ignore = platform::RemoveFile(path.view());
  }
}

}  // namespace toval::fidonet
