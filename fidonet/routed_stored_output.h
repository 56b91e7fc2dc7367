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
// with its own numbers and waiting messages. The messages of every
// directory are noted in the one WriterState, so that the history and the
// moves into DONE see each published message once.
class RoutedStoredOutput final : public Output {
 public:
  RoutedStoredOutput(RunState& state, WriterState& writer)
      : state_(state), writer_(writer), routes_(state.settings.routes.size()) {}
  void Add(const Message& message, const MessageSource& source) override;
  void Finish() override;
  void SaveOnEarlyEnd() override;
  void Discard() noexcept override;

 private:
  // Publishes the waiting messages of the output directory, then of each
  // route's, in the order of the ROUTE lines.
  void PublishAll();

  RunState& state_;
  WriterState& writer_;
  // The state of each ROUTE's directory, in the order of the settings.
  std::vector<StoredDirectory> routes_;
};

}  // namespace toval::fidonet
