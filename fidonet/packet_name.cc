/*
 * Takes the packet's name from the clock and settles packet_path on it. The one-argument form asks
 * for the name itself and sleeps while it is taken. The run's form reads the directory once under
 * its lock, notes what it found in the WriterState, and hands over to the other form when that
 * read cannot be used or finds the name taken.
 */
#include "fidonet/packet_name.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/dos_path.h"
#include "fidonet/unseen_file.h"
#include "platform/clock.h"
#include "platform/dir_cache.h"
#include "platform/dir_change.h"
#include "platform/dir_lock.h"
#include "platform/file.h"
#include "support/text.h"

namespace toval::fidonet {

ShortText<12> PacketNameFormat(const platform::DosDate& date,
                               const platform::DosTime& time) {
  return text::TwoDigits(date.day) + text::TwoDigits(time.hour) +
         text::TwoDigits(time.minute) + text::TwoDigits(time.second) + ".PKT";
}

ShortText<12> PacketFileName() {
  // If midnight falls between the two reads, 23:59:59 on the 6th gives 07235959. The other order
  // could give 06000000, a second long past.
  const platform::DosTime time = platform::GetTime();
  const platform::DosDate date = platform::GetDate();
  return PacketNameFormat(date, time);
}

void ChoosePacketPath(Settings& settings) {
  settings.packet_path =
      dos_path::Join(settings.output_dir.view(), PacketFileName().view());
  if (settings.output_mode != OutputMode::kPacket) return;
  constexpr int kPause = 20;
  constexpr int kLongestPause = 1100;  // the clock must move by a second
  // 55 pauses of 20 ms at the most. A name still taken then stays in packet_path, and nothing is
  // thrown here.
  for (int slept = 0; slept < kLongestPause &&
                      platform::EntryExists(settings.packet_path.view());
       slept += kPause) {
    platform::SleepMilliseconds(kPause);
    settings.packet_path =
        dos_path::Join(settings.output_dir.view(), PacketFileName().view());
  }
}

void ChoosePacketPath(Settings& settings, WriterState& writer,
                      const platform::RunListings& listings,
                      const platform::DirectoryLocks& locks) {
  const Text& dir = settings.output_dir;
  if (settings.output_mode != OutputMode::kPacket || writer.stale_temporaries ||
      !platform::HoldsLock(locks, dir.str())) {
    ChoosePacketPath(settings);
    return;
  }
  settings.packet_path = dos_path::Join(dir.view(), PacketFileName().view());
  bool taken = false;
  std::vector<Text>& temporaries = writer.stale_temporaries.emplace();
  // Noted before the names are read: noted afterwards, it could already cover a file that the read
  // missed.
  writer.packet_read_change =
      listings.KeepsListingOf(settings.packet_path.view())
          ? platform::DirChange{}
          : platform::DirectoryChange(dir.view());
  listings.ForEachNameOnce(
      {settings.packet_path.str(), TemporaryNamePattern(dir).str()},
      [&](std::size_t which, std::string_view name) {
        if (which == 0) {
          taken = true;
        } else if (IsTemporaryName(name)) {
          temporaries.push_back(dos_path::Join(dir.view(), name));
        }
      });
  // A name taken waits for the clock as before; a free one needs no asking
  // before it is given.
  writer.packet_name_free = !taken;
  // packet_name_free stays false here, so the name the wait ends with still has to be asked for.
  if (taken) ChoosePacketPath(settings);
}

}  // namespace toval::fidonet
