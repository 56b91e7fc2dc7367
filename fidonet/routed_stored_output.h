// The output of stored messages when ROUTE lines name areas of their own:
// each area's N.MSG files in its own directory, numbered there.
#pragma once

#include <vector>

#include "core/run_state.h"
#include "fidonet/output.h"
#include "fidonet/writer_state.h"

namespace toval::fidonet {

// A message without a route goes into the output directory, as with
// StoredOutput; a routed one into its route's directory, each directory
// with its own numbers. The messages of every directory are noted in the
// one WriterState and take their names together, in the order written, so
// that the history and the moves into DONE see each published message
// once and the log tells them in the order the console did.
class RoutedStoredOutput final : public Output {
 public:
  RoutedStoredOutput(RunState& state, WriterState& writer);
  void Add(const Message& message,
           std::span<const MessageSource> sources) override;
  void Finish() override;
  void SaveOnEarlyEnd() override;
  void Discard() noexcept override;

 private:
  RunState& state_;
  WriterState& writer_;
  // The state of each ROUTE's directory, in the order of the settings;
  // never resized, as directories_ points into it.
  std::vector<StoredDirectory> routes_;
  // The output directory, then each route's.
  std::vector<MessageDirectory> directories_;
};

}  // namespace toval::fidonet
