#include "fidonet/packet.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/console.h"
#include "core/run_end.h"
#include "fidonet/disk_name.h"
#include "fidonet/kludges.h"
#include "fidonet/message.h"
#include "fidonet/message_body.h"
#include "fidonet/output_file.h"
#include "platform/clock.h"
#include "platform/dir_change.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "support/little_endian.h"
#include "support/text.h"

namespace toval::fidonet {
namespace {

using little_endian::PutWord;
using little_endian::PutZeros;

constexpr const char* kWritePlace = "WritePacketMessage";
constexpr const char* kFinishPlace = "FinishPacket";
constexpr std::uint16_t kPacketType = 2;
constexpr std::uint16_t kMessageType = 2;
constexpr std::int16_t kBaud = 2400;
// Two NULs where the next message type would stand end the packet; two
// more and a line end follow them.
constexpr std::string_view kTerminator{"\0\0\0\0\r\n", 6};

// A NUL-terminated text field of its own length.
void PutText(std::string& bytes, const Text& text) {
  bytes += NulToBlank(text).view();
  PutZeros(bytes, 1);
}

// The packet header of the current moment (date read before time).
PacketHeader PacketHeaderOf(const Settings& settings) {
  const platform::DosDate date = platform::GetDate();
  const platform::DosTime time = platform::GetTime();
  PacketHeader header;
  header.orig_node = settings.next_node;
  header.dest_node = settings.node;
  header.year = static_cast<std::int16_t>(date.year);
  header.month = static_cast<std::int16_t>(date.month - 1);
  header.day = static_cast<std::int16_t>(date.day);
  header.hour = static_cast<std::int16_t>(time.hour);
  header.minute = static_cast<std::int16_t>(time.minute);
  header.second = static_cast<std::int16_t>(time.second);
  header.baud = kBaud;
  header.orig_net = settings.next_net;
  header.dest_net = settings.net;
  // Both addresses are in the one configured zone; without one the zone
  // fields stay 0, the tosser's own zone.
  const std::int16_t zone = settings.have_zone ? settings.zone : 0;
  header.orig_zone = zone;
  header.dest_zone = zone;
  return header;
}

// The packet counts as created when this run holds it open, or when an
// entry of its name exists, of any kind and in any case; a name the run's
// read found free when it was chosen is taken for free until it is given.
bool PacketExists(const Settings& settings, const WriterState& writer) {
  // Not the directory search: it sees only the first 79 characters of the
  // path and no dangling link, and a name taken either way is not the
  // run's to create.
  return writer.output.file.is_open() ||
         (!writer.packet_name_free &&
          platform::EntryExists(settings.packet_path.view()));
}

void CreatePacket(RunState& state, WriterState& writer) {
  const Text& path = state.settings.packet_path;
  // The log tells of the packet once it is begun, not before.
  MakeLogReady(state);
  console::WriteLine(("      Creating Packet: " + path).view());
  // The packet is built where no tosser can see it, and takes its name
  // only when it is whole.
  UnseenFile unseen;
  CheckIoAt(CreateUnseenOutput(state, writer, unseen), kWritePlace,
            state.settings.output_dir.view());
  Log(state, "TOVAL - Creating " + path);
  AttachOutput(writer.output, unseen.file);
  writer.packet_temporary = unseen.temporary;
}

// Gives the whole, durable packet its name, never replacing: a name taken
// meanwhile gives 105, as one taken before the run does. The packet is
// closed either way; a packet that cannot be named is dropped.
int NamePacket(const Settings& settings, WriterState& writer) {
  UnseenFile unseen{writer.output.file, writer.packet_temporary};
  const bool listed_free = writer.packet_name_free &&
                           platform::UnchangedSince(writer.packet_read_change,
                                                    settings.output_dir.view());
  int result =
      NameUnseen(unseen, DiskPath(settings, settings.packet_path), listed_free);
  if (result != platform::kOk) {
    if (result == platform::kAccessDenied) {
      result = platform::kFileNotOpenForOutput;
    }
    DiscardUnseen(unseen);
  }
  writer.output.file = {};
  writer.packet_temporary.Clear();
  writer.packet_name_free = false;
  return result;
}

// Marks as published the messages that end within the packet's first
// `size` bytes.
void MarkPublished(WriterState& writer, std::int64_t size) {
  for (WrittenMessage& message : writer.messages) {
    if (message.packet_end <= size) message.published = true;
  }
}

// Writes the terminator behind the packet's whole messages, which the file
// holds exactly; false (the packet cut back to them) when it cannot.
bool EndsWithTerminator(OutputFile& out) {
  const std::int64_t whole = out.written;
  std::int64_t size = -1;
  if (platform::FileSize(out.file, size) != platform::kOk || size != whole) {
    return false;
  }
  if (platform::WriteFile(out.file, kTerminator.data(), kTerminator.size()) ==
      platform::kOk) {
    out.written += static_cast<std::int64_t>(kTerminator.size());
    return true;
  }
  // Best effort: the failed write is what is reported.
  std::ignore = platform::TruncateFile(out.file, whole);
  return false;
}

// Drops the unnamed packet.
void DiscardPacket(WriterState& writer) {
  UnseenFile unseen{writer.output.file, writer.packet_temporary};
  DiscardUnseen(unseen);
  writer.output.file = {};
  writer.packet_temporary.Clear();
  writer.packet_name_free = false;
}

}  // namespace

std::string PacketHeaderText(const PacketHeader& header) {
  std::string bytes;
  for (const std::int16_t word :
       {header.orig_node, header.dest_node, header.year, header.month,
        header.day, header.hour, header.minute, header.second, header.baud}) {
    PutWord(bytes, word);
  }
  PutWord(bytes, kPacketType);
  PutWord(bytes, header.orig_net);
  PutWord(bytes, header.dest_net);
  PutZeros(bytes, 10);  // product code, serial number, password
  PutWord(bytes, header.orig_zone);
  PutWord(bytes, header.dest_zone);
  PutZeros(bytes, 20);
  return bytes;
}

std::string PackedHeaderText(const Message& message) {
  const std::string area_line = AreaLineText(message);
  // Seven words, then four text fields each ended by a NUL.
  constexpr std::size_t kFixedBytes = 7 * 2 + 4;
  std::string bytes;
  bytes.reserve(kFixedBytes + message.date_time.size() + message.to.size() +
                message.from.size() + message.subject.size() +
                area_line.size());
  PutWord(bytes, kMessageType);
  // A packed message is never local; its cost starts at 0.
  const auto attribute = static_cast<std::int16_t>(message.attribute & ~kLocal);
  for (const std::int16_t word :
       {message.orig_node, message.dest_node, message.orig_net,
        message.dest_net, attribute, std::int16_t{0}}) {
    PutWord(bytes, word);
  }
  PutText(bytes, message.date_time);
  PutText(bytes, message.to);
  PutText(bytes, message.from);
  PutText(bytes, message.subject);
  bytes += area_line;
  return bytes;
}

void WritePacketMessage(RunState& state, WriterState& writer,
                        const Message& message, const ShortText<80>& sda_path) {
  const MessageSource source{{}, sda_path};
  WritePacketMessage(state, writer, message, {&source, 1});
}

void WritePacketMessage(RunState& state, WriterState& writer,
                        const Message& message,
                        std::span<const MessageSource> sources) {
  const bool exists = PacketExists(state.settings, writer);
  // The moment is read for every message, whether or not its header is
  // written.
  const PacketHeader packet_header = PacketHeaderOf(state.settings);
  std::string bytes = exists ? std::string() : PacketHeaderText(packet_header);
  bytes += PackedHeaderText(message);
  // The serial of the message ID is recorded before the packet is made.
  const std::optional<std::uint32_t> serial =
      ReserveSerial(state, writer.serials, message);

  if (!exists) CreatePacket(state, writer);
  for (const MessageSource& source : sources) {
    Log(state, "TOVAL - Adding " + source.path);
    console::WriteLine(("               Adding: " + source.path).view());
  }
  if (!message.report.empty()) {
    Log(state, "TOVAL - " + Text(message.report));
    console::WriteLine("        " + message.report);
  }

  // A file of this name left by someone else is not open here: the first
  // write fails (105) and leaves it as it is.
  OutputFile& out = writer.output;
  BufferedWrite(out, bytes, kWritePlace);
  BufferedWrite(out, "\r\n", kWritePlace);
  BufferedWrite(out, MessageText(message, serial), kWritePlace);
  CommitMessage(out);
  NoteWrittenMessage(state, writer, sources, out.committed);
}

void FinishPacket(RunState& state, WriterState& writer) {
  const Settings& settings = state.settings;
  // On a failure before the name the early end keeps the whole messages.
  OutputFile& out = writer.output;
  BufferedWrite(out, kTerminator, kFinishPlace);
  FlushOutput(out, kFinishPlace);
  CheckIo(SyncUnnamed(writer), kFinishPlace);
  BeginPublishing(state);
  const int named = NamePacket(settings, writer);
  if (named == platform::kOk) MarkPublished(writer, out.written);
  EndPublishing(state, named != platform::kOk);
  CheckIo(named, kFinishPlace);
}

void SavePacketOnEarlyEnd(RunState& state, WriterState& writer) {
  const Settings& settings = state.settings;
  if (!writer.output.file.is_open()) return;
  OutputFile& out = writer.output;
  CutToWholeMessages(out);
  const std::int64_t whole = out.written;
  // A packet without one whole message is no packet at all; one that
  // cannot be ended as a packet ends (a tosser would take its messages
  // and then set it aside as damaged), or whose bytes cannot be made
  // durable, is not shown either.
  if (whole == 0 || !EndsWithTerminator(out) ||
      SyncUnnamed(writer) != platform::kOk) {
    DiscardPacket(writer);
    return;
  }
  try {
    BeginPublishing(state);
  } catch (...) {  // a packet whose releases cannot be recorded waits
    DiscardPacket(writer);
    return;
  }
  if (NamePacket(settings, writer) == platform::kOk) {
    MarkPublished(writer, whole);
  }
  EndPublishing(state, true);
}

}  // namespace toval::fidonet
