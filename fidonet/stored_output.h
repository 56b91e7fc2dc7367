// The output of stored messages: one N.MSG per announcement.
#pragma once

#include "core/run_state.h"
#include "fidonet/output.h"
#include "fidonet/writer_state.h"

namespace toval::fidonet {

class StoredOutput final : public Output {
 public:
  StoredOutput(RunState& state, WriterState& writer)
      : state_(state), writer_(writer) {}
  void Add(const Message& message,
           std::span<const MessageSource> sources) override;
  void Finish() override;
  void SaveOnEarlyEnd() override;
  void Discard() noexcept override;

 private:
  RunState& state_;
  WriterState& writer_;
};

}  // namespace toval::fidonet
