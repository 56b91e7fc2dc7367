// Small fixtures for unit tests that need real files or a started run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/run_state.h"
#include "fidonet/fido_date.h"
#include "fidonet/message.h"
#include "platform/utc_clock.h"

namespace toval::testing {

// A fresh directory with an 8.3 name under the system's temporary
// directory, removed with everything in it at the end of the test.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory's path, without a trailing separator.
  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string Join(const std::string& name) const;
  // Writes `bytes` to the file `name` (relative to the directory) and gives
  // its full path.
  std::string WriteFile(const std::string& name,
                        const std::string& bytes) const;
  // The whole content of the file `name`; empty when it cannot be read.
  std::string ReadFile(const std::string& name) const;
  // Creates the subdirectory `name` and gives its full path.
  std::string MakeDir(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

// Starts `state` as the program's start-up does (its month names and
// version among the rest; the banner is swallowed), then gives it what
// every message writer's test sets: the log TOVAL.LOG and the new output
// directory OUT in `dir`, this system 170/1, the next one 171/2 and an
// origin line.
void StartWriterRun(RunState& state, const ScratchDir& dir);

// The message the run composes of the state's announcement: dated now,
// with the offset from UTC now when it has control lines.
inline fidonet::Message ComposedMessage(const RunState& state) {
  return fidonet::ComposeMessage(
      state.settings, state.listing, state.announcement,
      fidonet::FidoDateText(state.month_names),
      state.settings.kludges ? platform::UtcOffsetMinutes() : 0);
}

// Reads the 16-bit little-endian value at `offset` of `bytes`.
inline std::uint16_t GetWord(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(
      static_cast<unsigned char>(bytes.at(offset)) |
      (static_cast<unsigned char>(bytes.at(offset + 1)) << 8));
}

}  // namespace toval::testing
