// The control lines that today's networks expect behind the area line of
// an echomail message: its ID, the program, the time zone and the
// character set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_state.h"
#include "fidonet/message.h"
#include "fidonet/message_serial.h"

namespace toval::fidonet {

// The offset from UTC as the TZUTC line gives it: "hhmm", with "-" in
// front west of UTC and nothing in front east of it ("0000" for UTC).
std::string TzutcText(int offset_minutes);

// This system's address Zone:Net/Node as the message ID gives it.
std::string MsgIdAddress(const Settings& settings);

// The CHRS line's name and value: "UTF-8 4" when `utf8`, else "CP437 2".
inline constexpr std::string_view kCharsetLine = "CHRS";
std::string CharsetValue(bool utf8);

// PID, TZUTC and CHRS (UTF-8 level 4 when `utf8`, else CP437 level 2).
std::vector<ControlLine> ControlLinesOf(const Settings& settings,
                                        int offset_minutes, bool utf8);

// Appends "\1NAME: value" and CR LF.
void AddControlLine(std::string& lines, const ControlLine& line);

// The four control lines, each ending in CR LF: MSGID with this system's
// address and the serial in eight lower-case hex digits, then those of
// ControlLinesOf.
std::string KludgeText(const Settings& settings, std::uint32_t serial,
                       int offset_minutes, bool utf8 = false);

// The disk step of the control lines: when the message has an ID, sets
// aside the next of `serials` in its record (beside the history when there
// is one, else beside the log) and gives it; nothing otherwise.
// Ends the run with IoFailure when the serial record cannot be written.
std::optional<std::uint32_t> ReserveSerial(RunState& state,
                                           MessageSerials& serials,
                                           const Message& message);

// ReserveSerial for a run that writes nothing (a preview): the serial the
// run would give, the record read, never written; nothing when the
// message has no ID.
std::optional<std::uint32_t> PreviewSerialOf(const RunState& state,
                                             MessageSerials& serials,
                                             const Message& message);

}  // namespace toval::fidonet
