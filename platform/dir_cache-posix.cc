// The POSIX half of the kept listings: every name a directory holds is
// kept, not only its DOS names, since the path lookup finds a stored name
// in any case through them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dir_cache.h"
#include "platform/dir_cache_state.h"
#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/native-posix.h"
#include "platform/native.h"
#include "support/dos_name.h"

namespace toval::platform {

// The directory in its native form already names one listing.
const std::string& ListingKey(const std::string& directory, std::string&) {
  return directory;
}

// Names taken from the system per call. The pages of the buffer are fresh
// ones the system must fill at their first use, each costing more than a
// read of more records: 16 KiB reads a directory of thousands of entries
// in a few calls and touches a quarter of the pages 64 KiB did.
constexpr std::size_t kReadChunk = 16 * 1024;

namespace {

// The length of a record of the system's directory buffer, read from its
// bytes: the buffer holds bytes, not records the program made.
inline std::size_t RecordLength(const char* record) {
  unsigned short length = 0;
  std::memcpy(&length, record + offsetof(dirent64, d_reclen), sizeof length);
  return length;
}

// The name of a record `length` bytes long. The system pads a record to
// eight bytes behind the name's NUL, so that NUL is within its last eight
// bytes, and only bytes of the name stand before it there: it is looked
// for from that point on, not from the name's start, in one word where the
// first byte in memory is the word's lowest. The bytes behind the NUL are
// not the system's to set: they change nothing of the lowest zero byte.
[[gnu::always_inline]] inline std::string_view RecordName(const char* record,
                                                          std::size_t length) {
  constexpr std::size_t kNameAt = offsetof(dirent64, d_name);
  constexpr std::size_t kPadding = 8;
  if constexpr (std::endian::native == std::endian::little) {
    // Every record whose last word begins past the name's start.
    if (length > kNameAt + kPadding) {
      constexpr std::uint64_t kLow = 0x0101010101010101u;
      constexpr std::uint64_t kHigh = 0x8080808080808080u;
      std::uint64_t word = 0;
      std::memcpy(&word, record + length - kPadding, sizeof word);
      // The lowest byte of the word that is zero has its high bit set
      // here; a byte above may too, but never one below it.
      const std::uint64_t zeros = (word - kLow) & ~word & kHigh;
      if (zeros != 0) {
        return std::string_view(
            record + kNameAt,
            length - kPadding - kNameAt +
                static_cast<std::size_t>(std::countr_zero(zeros)) / 8);
      }
      return std::string_view(record + kNameAt, length - kNameAt);
    }
  }
  std::size_t end = length > kNameAt + kPadding ? length - kPadding : kNameAt;
  while (end < length && record[end] != '\0') ++end;
  return std::string_view(record + kNameAt, end - kNameAt);
}

// Most file systems give a directory a size at least that of its names
// with two bytes each (ext4 its blocks of entries): room reserved for that
// is taken from the system only as the names fill it, and the listing is
// not copied as it grows.
void ReserveForNames(int fd, std::string& names) {
  constexpr off_t kLargestHint = off_t{64} << 20;
  struct stat status;
  if (fstat(fd, &status) != 0 || status.st_size <= 0) return;
  names.reserve(names.size() + static_cast<std::size_t>(
                                   std::min(status.st_size, kLargestHint)));
}

// The buffer the system fills with directory records, one for the run and
// never cleared: only the pages the system writes into are ever touched. A
// read begun from within another's visit gets a buffer of its own.
class RecordBuffer {
 public:
  RecordBuffer() {
    if (!kept_in_use_) {
      if (!kept_) kept_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
      data_ = kept_.get();
      kept_in_use_ = true;
    } else {
      own_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
      data_ = own_.get();
    }
  }
  ~RecordBuffer() {
    if (data_ == kept_.get()) kept_in_use_ = false;
  }
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;

  char* data() const { return data_; }

  // The system fills kReadChunk bytes; PutRecordName reads a word past the
  // last record.
  static constexpr std::size_t kBufferSize = kReadChunk + 8;

 private:
  static inline std::unique_ptr<char[]> kept_;
  static inline bool kept_in_use_ = false;
  std::unique_ptr<char[]> own_;
  char* data_ = nullptr;
};

// PutListedName for a name of a record in the buffer, moved towards its
// front: copied a word at a time. The kept form of every name before it is
// at least 17 bytes shorter than its record, so a word is always read
// before one written can reach it, and the bytes written past the name are
// within its own record, already read; a word read past the last record
// lies in the buffer's spare bytes.
std::size_t PutRecordName(char* put, std::string_view name) {
  const std::size_t length = name.size();
  for (std::size_t at = 0; at < length; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, name.data() + at, sizeof word);
    std::memcpy(put + 2 + at, &word, sizeof word);
  }
  put[0] = static_cast<char>(length & 0xFF);
  put[1] = static_cast<char>(length >> 8);
  return length + 2;
}

// Opens `directory` for reading its records; -1 with `error` set (but
// for a missing directory) when it cannot be.
int OpenDirectory(const std::string& directory, int* error) {
  if (error != nullptr) *error = kOk;
  const int fd = open(directory.empty() ? "." : directory.c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && error != nullptr && errno != ENOENT) {
    *error = DosErrorFromNative(errno, Operation::kOpen);
  }
  return fd;
}

// Reads every record of the open directory `fd` and closes it: calls
// `take(name, records)` with each name, in the buffer `records` of its
// read, then `read_all(records)` once that read's names are taken. A
// template, so that the work done per name is one loop without a call.
// False when a read fails, with `error` set.
template <typename Take, typename ReadAll>
bool ForEachRecordName(int fd, int* error, Take take, ReadAll read_all) {
  const RecordBuffer buffer;
  char* const records = buffer.data();
  ssize_t got = 0;
  while ((got = getdents64(fd, records, kReadChunk)) > 0) {
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const char* record = records + at;
      const std::size_t length = RecordLength(record);
      at += length;
      take(RecordName(record, length), records);
    }
    read_all(records);
  }
  if (got < 0 && error != nullptr) {
    *error = DosErrorFromNative(errno, Operation::kRead);
  }
  close(fd);
  return got == 0;
}

}  // namespace

// Each name is matched in the system's buffer and moved down within it
// into its kept form; the kept part of the buffer is then added to the
// listing at once. The buffer is used again for each read, so its pages
// are taken from the system once.
bool ReadNames(const std::string& directory, std::string* names,
               const NameMatcher* matcher,
               const std::function<void(std::string_view)>& visit, int* error,
               const KeptEndings* kept) {
  const int fd = OpenDirectory(directory, error);
  if (fd < 0) return false;
  // A listing of a few kinds of names takes no room by the directory's size.
  if (kept != nullptr && kept->empty()) kept = nullptr;
  if (names != nullptr && kept == nullptr) ReserveForNames(fd, *names);
  std::size_t kept_bytes = 0;
  return ForEachRecordName(
      fd, error,
      [&](std::string_view name, char* records) {
        if (matcher == nullptr || matcher->Matches(name)) visit(name);
        if (names != nullptr && (kept == nullptr || kept->Keeps(name))) {
          kept_bytes += PutRecordName(records + kept_bytes, name);
        }
      },
      [&](const char* records) {
        if (names != nullptr) names->append(records, kept_bytes);
        kept_bytes = 0;
      });
}

bool ScanNames(const std::string& directory, numbered_names::NumberScan& scan,
               int* error) {
  const int fd = OpenDirectory(directory, error);
  if (fd < 0) return false;
  return ForEachRecordName(
      fd, error,
      [&](std::string_view name, char*) { scan.TakeAfterHeader(name); },
      [](const char*) {});
}

bool Enterable(const std::string& directory) {
  struct stat status;
  return stat((directory.empty() ? std::string(".") : directory + ".").c_str(),
              &status) == 0;
}

bool NativeEntry(const std::string& directory, const std::string& name,
                 std::uint8_t mask, DirEntry& entry) {
  const posix::JoinedPath path(directory, name);
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  return posix::EntryOf(status, path.c_str(), name, mask, entry);
}

// The system finds only the exact name, so each spelling is asked for.
Spelling SpellingIn(const std::string& directory, const std::string& name,
                    std::uint8_t mask, DirEntry& entry) {
  const Spelling spelling =
      TrySpellings(name, [&](const std::string& candidate) {
        return NativeEntry(directory, candidate, mask, entry);
      });
  if (spelling != Spelling::kUndecided) return spelling;
  return NativeEntry(directory, name, mask, entry) ? Spelling::kFound
                                                   : Spelling::kUndecided;
}

}  // namespace toval::platform
