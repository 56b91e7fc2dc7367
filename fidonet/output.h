// Where the run's messages go: one Output, chosen once for the run.
#pragma once

#include <cstddef>
#include <limits>
#include <span>

#include "core/run_state.h"
#include "fidonet/message.h"

namespace toval::fidonet {

// Stands for the run's last announced file (RunState::announced).
inline constexpr std::size_t kLastAnnounced =
    std::numeric_limits<std::size_t>::max();

// An inbound file a message announces.
struct MessageSource {
  Text entry_name;                         // its name as the inbound holds it
  ShortText<80> path;                      // its DOS path
  std::size_t announced = kLastAnnounced;  // its index in RunState::announced
};

class Output {
 public:
  virtual ~Output() = default;
  // Writes the message (setting aside its serial first), reports and logs
  // it as the output does: a line for each of the inbound files it
  // announces, in order, then its own report when it has one. IoFailure or
  // FatalEnd when it cannot.
  virtual void Add(const Message& message,
                   std::span<const MessageSource> sources) = 0;
  // At the run's end: makes what was added durable and gives it its names.
  // IoFailure when it cannot.
  virtual void Finish() = 0;
  // After an early end: gives its names to what is whole. May raise
  // IoFailure or RunEnd, after which Discard drops the rest.
  virtual void SaveOnEarlyEnd() = 0;
  // Drops what has no name yet; never fails.
  virtual void Discard() noexcept = 0;
};

}  // namespace toval::fidonet
