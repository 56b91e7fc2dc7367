/*
 * Passes messages on to one packet; any_added_ is set only once a write has returned, so Finish
 * skips a packet without a completed message.
 */
#include "fidonet/packet_output.h"

#include "fidonet/packet.h"

namespace toval::fidonet {

void PacketOutput::Add(const Message& message,
                       std::span<const MessageSource> sources) {
  WritePacketMessage(state_, writer_, message, sources);
  any_added_ = true;
}

void PacketOutput::Finish() {
  if (any_added_) FinishPacket(state_, writer_);
}

void PacketOutput::SaveOnEarlyEnd() { SavePacketOnEarlyEnd(state_, writer_); }

}  // namespace toval::fidonet
