// The run's type-2 packet DDHHMMSS.PKT.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/run_state.h"
#include "fidonet/message.h"
#include "fidonet/writer_state.h"
#include "platform/clock.h"

namespace toval::fidonet {

struct PacketHeader {
  std::int16_t orig_node = 0;
  std::int16_t dest_node = 0;
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t second = 0;
  std::int16_t baud = 0;
  std::int16_t orig_net = 0;
  std::int16_t dest_net = 0;
  std::int16_t orig_zone = 0;  // 0 unless a zone is configured
  std::int16_t dest_zone = 0;
};

// The 58 bytes of the packet header.
std::string PacketHeaderText(const PacketHeader& header);

// The packed message header from messageType through the subject's NUL,
// then the area line (AreaLineText).
std::string PackedHeaderText(const Message& message);

// Appends the message announcing the inbound file at `sda_path` as one
// packed message, creating the packet with its header at the first call.
void WritePacketMessage(RunState& state, WriterState& writer,
                        const Message& message, const ShortText<80>& sda_path);

// The same for a message announcing several inbound files (a digest's
// part): a log and a console line for each, then the message's report.
void WritePacketMessage(RunState& state, WriterState& writer,
                        const Message& message,
                        std::span<const MessageSource> sources);

// Writes the terminator, makes the packet durable and gives it its name,
// never replacing: IoFailure 105 when the name was taken meanwhile. The
// packet is closed, named or dropped, when this returns.
void FinishPacket(RunState& state, WriterState& writer);

// After an early end: writes out the whole messages still in the buffer,
// cuts off a partial one and, when a whole message is left, ends the
// packet with its terminator, makes it durable and names it; a packet
// without a whole message, or whose terminator cannot be written, is
// dropped. Does nothing when no packet is open; never fails.
void SavePacketOnEarlyEnd(RunState& state, WriterState& writer);

}  // namespace toval::fidonet
