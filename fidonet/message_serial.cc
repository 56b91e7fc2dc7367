#include "fidonet/message_serial.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/dos_path.h"
#include "core/run_end.h"
#include "core/run_state.h"
#include "platform/dir_cache.h"
#include "platform/dir_lock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/replace_file.h"
#include "platform/utc_clock.h"
#include "support/text.h"

namespace toval::fidonet {
namespace {

constexpr const char* kPlace = "SerialRecord";
constexpr std::uint64_t kSerialsPerSecond = 45;
constexpr std::uint32_t kHalfCircle = 0x80000000u;
// A run sets aside 16 serials at first and twice as many each time they
// run out, up to 4096 at a time: it never leaves more than 4096 and twice
// what it used unused.
constexpr std::uint32_t kFirstBlock = 16;
constexpr std::uint32_t kLargestBlock = 4096;
constexpr std::size_t kRecordSize = 10;
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kRecordName = "TOVAL.SEQ";
// The new record is made under a name of this run's own, "TS" and six hex
// digits of the process number, that no search of the program looks for,
// and takes the record's name only when complete.
constexpr std::string_view kNewRecordPattern = "TS??????.$$$";
// The one name of all runs that earlier versions made it under.
constexpr std::string_view kOldNewRecordName = "TOVALSEQ.$$$";

Text NewRecordName() {
  const std::string digits = SerialText(platform::ProcessNumber()).substr(2);
  return text::UpperText(Text("TS") + Text(digits) + ".$$$");
}

Text DirectoryOf(const Text& path) {
  const std::string_view view = path.view();
  const std::size_t separator = view.find_last_of("\\/:");
  if (separator == std::string_view::npos) return Text();
  return Text(view.substr(0, separator + 1));
}

std::optional<std::uint32_t> ReadRecord(const Text& path) {
  platform::File file;
  if (platform::OpenRead(path.view(), file) != platform::kOk) {
    return std::nullopt;
  }
  // One byte more than a record holds shows a longer file as damaged.
  std::array<char, kRecordSize + 1> bytes{};
  std::size_t got = 0;
  const int read = platform::ReadFile(file, bytes.data(), bytes.size(), got);
  // Best effort: the file was only read.
  std::ignore = platform::CloseFile(file);
  if (read != platform::kOk) return std::nullopt;
  return ParseSerialRecord(std::string_view(bytes.data(), got));
}

// Removes the new records that killed runs left; only for a run that holds
// the directory's lock, so that no other run is writing one.
void RemoveStaleNewRecords(const platform::RunListings& listings,
                           const Text& dir) {
  std::vector<Text> stale;
  listings.ForEachName(
      (dir + kNewRecordPattern).view(),
      [&](std::string_view name) { stale.push_back(dir + Text(name)); });
  stale.push_back(dir + kOldNewRecordName);
  // Best effort: a leftover that stays goes at a later run.
  for (const Text& path : stale) {
    std::ignore = platform::RemoveFile(path.view());
  }
}

// Replaces the record whole, or leaves the old one in place and ends the
// run.
void WriteRecord(const Text& log_file, std::uint32_t last_reserved,
                 std::vector<std::string>& written_paths) {
  const Text record = SerialRecordPath(log_file);
  const Text fresh = DirectoryOf(log_file) + NewRecordName();
  NoteWritten(written_paths, record.str());
  int code = platform::WriteNewFileSynced(fresh.view(),
                                          SerialRecordText(last_reserved));
  if (code == platform::kOk) {
    code = platform::RenameReplacing(fresh.view(), record.view());
  }
  if (code != platform::kOk) {
    // Best effort: the failure is what counts; a leftover goes at a later run.
    std::ignore = platform::RemoveFile(fresh.view());
    CheckIo(code, kPlace);
  }
}

}  // namespace

std::uint32_t TimeBase(std::int64_t unix_seconds) {
  if (unix_seconds < 0) return 0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(unix_seconds) *
                                    kSerialsPerSecond);
}

std::uint32_t FirstSerial(std::uint32_t time_base,
                          std::optional<std::uint32_t> last_recorded) {
  if (!last_recorded) return time_base;
  const std::uint32_t after = *last_recorded + 1;
  return after - time_base < kHalfCircle ? after : time_base;
}

std::string SerialText(std::uint32_t serial) {
  std::string digits(8, '0');
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
    *digit = kHexDigits[serial & 0xFu];
    serial >>= 4;
  }
  return digits;
}

std::string SerialRecordText(std::uint32_t last_reserved) {
  return SerialText(last_reserved) + "\r\n";
}

std::optional<std::uint32_t> ParseSerialRecord(std::string_view bytes) {
  if (bytes.size() != kRecordSize || bytes.substr(8) != "\r\n") {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const char c : bytes.substr(0, 8)) {
    const std::size_t digit = kHexDigits.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

Text SerialRecordPath(const Text& log_file) {
  return DirectoryOf(log_file) + kRecordName;
}

std::uint32_t PreviewSerial(MessageSerials& serials, const Text& log_file) {
  if (!serials.reserved) {
    serials.next = FirstSerial(TimeBase(platform::UnixSeconds()),
                               ReadRecord(SerialRecordPath(log_file)));
    serials.reserved = true;
  }
  return serials.next++;
}

std::uint32_t NextSerial(MessageSerials& serials, const Text& log_file,
                         const platform::RunListings& listings,
                         const platform::DirectoryLocks& locks,
                         std::vector<std::string>& written_paths) {
  if (!serials.reserved) {
    if (platform::HoldsLock(locks, dos_path::DirectoryOf(log_file).str())) {
      RemoveStaleNewRecords(listings, DirectoryOf(log_file));
    }
    const std::uint32_t first =
        FirstSerial(TimeBase(platform::UnixSeconds()),
                    ReadRecord(SerialRecordPath(log_file)));
    WriteRecord(log_file, first + kFirstBlock - 1, written_paths);
    serials = {true, first, first + kFirstBlock - 1, kFirstBlock};
  } else if (serials.next == serials.last_reserved + 1) {
    const std::uint32_t block =
        serials.block < kLargestBlock ? serials.block * 2 : kLargestBlock;
    WriteRecord(log_file, serials.last_reserved + block, written_paths);
    serials.last_reserved += block;
    serials.block = block;
  }
  return serials.next++;
}

}  // namespace toval::fidonet
