// The serials of the message IDs: never the same twice in about three
// years, across runs, even when runs share a second or the clock goes back.
//
// A run starts at the time base (the moment, 45 serials to the second, so
// that the 2^32 serials last just over three years) or one above the last
// serial an earlier run set aside, whichever lies ahead. The record
// TOVAL.SEQ (beside the history, else beside the log) holds that last
// serial; it is replaced whole before a message uses a serial it does not
// yet cover.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/dir_lock.h"
#include "support/short_text.h"

namespace toval::fidonet {

// The serials of the run's message IDs. The record has set aside the
// serials up to `last_reserved` for this run; `next` is the next to give.
struct MessageSerials {
  bool reserved = false;  // false until the run's first message ID
  std::uint32_t next = 0;
  std::uint32_t last_reserved = 0;
  std::uint32_t block = 0;  // the size of the last block set aside
};

// The serial of the moment: seconds since 1970 times 45, modulo 2^32; 0
// for moments before 1970.
std::uint32_t TimeBase(std::int64_t unix_seconds);

// The first serial of a run: one above `last_recorded` when that lies
// ahead of `time_base` on the circle of 2^32 serials (less than 2^31
// steps on), else the time base alone.
std::uint32_t FirstSerial(std::uint32_t time_base,
                          std::optional<std::uint32_t> last_recorded);

// The serial as eight lower-case hex digits.
std::string SerialText(std::uint32_t serial);

// The record's bytes: SerialText of the last serial set aside, CR LF.
std::string SerialRecordText(std::uint32_t last_reserved);

// The serial of a record's bytes; nothing when they are not exactly what
// SerialRecordText gives (an empty, cut or foreign file).
std::optional<std::uint32_t> ParseSerialRecord(std::string_view bytes);

// TOVAL.SEQ in the directory of `log_file`: the file the record is kept
// beside, the history when the run keeps one, else the log (the current
// directory for a file named without one).
Text SerialRecordPath(const Text& log_file);

// The next serial of `serials` as NextSerial would give it, for a run that
// writes nothing: the record beside `log_file` is read at the first call,
// never written.
std::uint32_t PreviewSerial(MessageSerials& serials, const Text& log_file);

// The next serial of `serials`, each one above the one before. Whenever the
// serials set aside are used up (and at the first call) a bigger block is
// recorded first beside `log_file`, its path noted in `written_paths`; a
// record that cannot be written ends the run with IoFailure before the
// serial is given. Leftovers of killed runs are removed only under the
// lock of that file's directory in `locks`, found in the run's `listings`.
std::uint32_t NextSerial(MessageSerials& serials, const Text& log_file,
                         const platform::RunListings& listings,
                         const platform::DirectoryLocks& locks,
                         std::vector<std::string>& written_paths);

}  // namespace toval::fidonet
