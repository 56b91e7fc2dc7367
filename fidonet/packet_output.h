// The output of one type-2 packet for the run.
#pragma once

#include "core/run_state.h"
#include "fidonet/output.h"
#include "fidonet/writer_state.h"

namespace toval::fidonet {

class PacketOutput final : public Output {
 public:
  PacketOutput(RunState& state, WriterState& writer)
      : state_(state), writer_(writer) {}
  void Add(const Message& message,
           std::span<const MessageSource> sources) override;
  // A run that added no message makes no packet.
  void Finish() override;
  // Never fails (see SavePacketOnEarlyEnd).
  void SaveOnEarlyEnd() override;
  void Discard() noexcept override {}

 private:
  RunState& state_;
  WriterState& writer_;
  bool any_added_ = false;
};

}  // namespace toval::fidonet
