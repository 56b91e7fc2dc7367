// The run's type-2 packet DDHHMMSS.PKT.
#pragma once

#include <string>

#include "core/run_state.h"

namespace toval::fidonet {

// "DDHHMMSS.PKT" of the given moment, two digits each.
ShortText<12> PacketNameFormat(int day, int hour, int minute, int second);

// "DDHHMMSS.PKT" of the current moment (time read before the day).
ShortText<12> PacketFileName();

// The 58 bytes of the packet header.
std::string PacketHeaderText(const PacketHeader& header);

// The packed message header from messageType through the subject's NUL,
// then the upper-cased area text.
std::string PackedHeaderText(const PackedMessageHeader& header);

// Appends the announcement as one packed message, creating the packet with
// its header at the first call.
void WritePacketMessage(RunState& state);

// Sets PacketPath: the output directory and the name of the current
// second. In packet mode a name found taken (as a run that ended a moment
// before in the same second leaves it) is not given up at once: the clock
// is waited for to give a free name, up to about a second.
void ChoosePacketPath(RunState& state);

// Writes the terminator, makes the packet durable and gives it its name,
// never replacing: IoFailure 105 when the name was taken meanwhile. The
// packet is closed, named or dropped, when this returns.
void FinishPacket(RunState& state);

// After an early end: writes out the whole messages still in the buffer,
// cuts off a partial one and, when a whole message is left, makes the
// packet durable and names it, without a terminator; a packet without one
// is dropped. Does nothing outside packet mode or when no packet is open;
// never fails.
void SavePacketOnEarlyEnd(RunState& state);

}  // namespace toval::fidonet
