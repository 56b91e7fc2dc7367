// The name of the run's packet: DDHHMMSS.PKT of the moment, free.
#pragma once

#include "core/run_state.h"
#include "fidonet/writer_state.h"
#include "platform/clock.h"
#include "platform/dir_cache.h"
#include "platform/dir_lock.h"

namespace toval::fidonet {

// "DDHHMMSS.PKT" of the given moment, two digits each.
ShortText<12> PacketNameFormat(const platform::DosDate& date,
                               const platform::DosTime& time);

// "DDHHMMSS.PKT" of the current moment (time read before the day).
ShortText<12> PacketFileName();

// Sets packet_path: the output directory and the name of the current
// second. In packet mode a name found taken (as a run that ended a moment
// before in the same second leaves it) is not given up at once: the clock
// is waited for to give a free name, up to about a second.
void ChoosePacketPath(Settings& settings);

// ChoosePacketPath for the run, which holds `locks`: when they hold the
// output directory, one read of it tells whether the name is free in
// every spelling and finds the temporary names of killed runs for
// `writer`, so that the directory is not read again for them; a free name
// is then asked for again only when the packet takes it. A listing of
// the directory kept in the run's `listings` answers; none is made.
void ChoosePacketPath(Settings& settings, WriterState& writer,
                      const platform::RunListings& listings,
                      const platform::DirectoryLocks& locks);

}  // namespace toval::fidonet
