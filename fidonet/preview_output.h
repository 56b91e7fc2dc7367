// The output of --preview: each message the run would write, shown as a
// reader shows it, and nothing written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "fidonet/message.h"
#include "fidonet/output.h"
#include "fidonet/writer_state.h"

namespace toval::fidonet {

// The lines that show `message` (numbered `number` in the run), each ended
// by LF: a heading, the header fields From, To, Subject, Area and Date, an
// empty line, then its text with `serial` in its ID, a control line as
// "@NAME: value", the blank that ends the last line left out. A byte that
// would steer a terminal (a control character other than tab) shows as
// "?".
std::string PreviewOfMessage(const Message& message, std::size_t number,
                             std::optional<std::uint32_t> serial);

// The area the message is posted in, as its layouts write it: the ROUTE's
// tag, else the tag of AREANAME's area line raised; empty for none.
std::string AreaTagOf(const Message& message);

class PreviewOutput final : public Output {
 public:
  // Takes over the state's refusal sink until destroyed: the lines of the
  // releases not announced are shown after the messages.
  PreviewOutput(RunState& state, WriterState& writer);
  ~PreviewOutput() override;
  PreviewOutput(const PreviewOutput&) = delete;
  PreviewOutput& operator=(const PreviewOutput&) = delete;

  // Shows the message with the serial the run would give it (its record
  // read, never written).
  void Add(const Message& message,
           std::span<const MessageSource> sources) override;
  // Shows the lines of the releases not announced and a last line that
  // says that nothing was written.
  void Finish() override;
  void SaveOnEarlyEnd() override {}
  void Discard() noexcept override {}

 private:
  RunState& state_;
  WriterState& writer_;
  std::vector<std::string> refusals_;
  std::size_t messages_ = 0;
};

}  // namespace toval::fidonet
