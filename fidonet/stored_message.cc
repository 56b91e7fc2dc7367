#include "fidonet/stored_message.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/run_end.h"
#include "fidonet/disk_name.h"
#include "fidonet/kludges.h"
#include "fidonet/message.h"
#include "fidonet/message_body.h"
#include "fidonet/message_numbers.h"
#include "fidonet/output_file.h"
#include "fidonet/unseen_file.h"
#include "platform/dir_change.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "support/little_endian.h"
#include "support/text.h"

namespace toval::fidonet {
namespace {

using little_endian::PutWord;
using little_endian::PutZeros;

constexpr const char* kPlace = "WriteStoredMessage";

// A NUL-terminated header field of fixed width: the text, then NULs.
void PutField(std::string& bytes, const Text& text, std::uint8_t width) {
  bytes += text::JustifyLeft(NulToBlank(text), width, '\0').view();
}

// Up to this many whole messages wait for one sync before they take their
// names; each holds an open file meanwhile.
constexpr std::size_t kMostPending = 32;

// Writes the whole message into the open unseen file, handed to the
// system when this returns; IoFailure on any failure.
void WriteComplete(OutputFile& out, const std::string& header,
                   const std::string& body) {
  BufferedWrite(out, header, kPlace);
  BufferedWrite(out, "\r\n", kPlace);
  BufferedWrite(out, body, kPlace);
  CommitMessage(out);
  FlushOutput(out, kPlace);
}

// The console line of a message taking its number. Its log line waits
// until the message has the name: a log must not tell of a message that a
// failure kept from being written.
void ReportCreating(const Text& path, const Text& name) {
  constexpr std::string_view kLead = "      Creating EchoMsg for: ";
  const Text shown = text::JustifyLeft(name, 14, ' ');
  std::string line;
  line.reserve(kLead.size() + shown.size() + 2 + path.size() + 1);
  line += kLead;
  line += shown.view();
  line += " (";
  line += path.view();
  line += ')';
  console::WriteLine(line);
}

// Gives the durable message its number, never replacing an entry: when
// another program took the number meanwhile, the message takes the next
// free one and says so again. Gives the path it took; IoFailure on any
// other failure.
Text Publish(RunState& state, const Text& dir, StoredDirectory& directory,
             PendingMessage& pending) {
  Text path = pending.path;
  bool listed_free = pending.listed_free && directory.names_still_listed;
  while (true) {
    const int result =
        NameUnseen(pending.unseen, DiskPath(state.settings, path), listed_free);
    if (result == platform::kOk) return path;
    if (result != platform::kAccessDenied || !NameTaken(path)) {
      CheckIoAt(result, kPlace, path.view());
    }
    // Another program makes names here: the read no longer answers.
    directory.listed_free_above = kNoNumberListedFree;
    directory.names_still_listed = false;
    path = FreeMessagePath(state, dir, directory, &listed_free);
    for (const ShortText<12>& name : pending.entry_names) {
      ReportCreating(path, name);
    }
  }
}

bool AnyWaiting(std::span<const MessageDirectory> directories) {
  for (const MessageDirectory& directory : directories) {
    if (!directory.state->pending_messages.empty()) return true;
  }
  return false;
}

// The directory whose waiting message was written first; null when none
// waits.
const MessageDirectory* FirstWritten(
    std::span<const MessageDirectory> directories) {
  const MessageDirectory* first = nullptr;
  for (const MessageDirectory& directory : directories) {
    const std::vector<PendingMessage>& pending =
        directory.state->pending_messages;
    if (!pending.empty() &&
        (first == nullptr ||
         pending.front().message <
             first->state->pending_messages.front().message)) {
      first = &directory;
    }
  }
  return first;
}

}  // namespace

std::string StoredHeaderText(const Message& message) {
  // Times read, cost, reply-to and next reply start at 0.
  constexpr std::size_t kHeaderSize = 190;
  const std::string area_line = AreaLineText(message);
  std::string bytes;
  bytes.reserve(kHeaderSize + area_line.size());
  PutField(bytes, message.from, 36);
  PutField(bytes, message.to, 36);
  PutField(bytes, message.subject, 72);
  bytes += text::JustifyRight(NulToBlank(message.date_time), 19, ' ').view();
  PutZeros(bytes, 1);
  PutZeros(bytes, 2);
  PutWord(bytes, message.dest_node);
  PutWord(bytes, message.orig_node);
  PutZeros(bytes, 2);
  PutWord(bytes, message.orig_net);
  PutWord(bytes, message.dest_net);
  PutZeros(bytes, 8);
  PutZeros(bytes, 2);
  PutWord(bytes, message.attribute);
  PutZeros(bytes, 2);
  bytes += area_line;
  return bytes;
}

void WriteStoredMessage(RunState& state, WriterState& writer,
                        const MessageDirectory& target, const Message& message,
                        std::span<const MessageSource> sources) {
  // The serial of the message ID is recorded before the message takes a
  // number or anything of it is written.
  const std::optional<std::uint32_t> serial =
      ReserveSerial(state, writer.serials, message);
  const std::string header = StoredHeaderText(message);
  const std::string text = MessageText(message, serial);
  PendingMessage pending;
  pending.path =
      FreeMessagePath(state, target.dir, *target.state, &pending.listed_free);
  for (const MessageSource& source : sources) {
    pending.entry_names.emplace_back(source.entry_name);
  }
  pending.report = message.report;
  MakeLogReady(state);
  for (const ShortText<12>& name : pending.entry_names) {
    ReportCreating(pending.path, name);
  }
  if (!message.report.empty()) console::WriteLine("        " + message.report);

  // The message is made where no program can see it, and is complete under
  // its number or not there at all.
  OutputFile& out = writer.output;
  try {
    CheckIoAt(CreateUnseenIn(state, target.dir, *target.state, pending.unseen),
              kPlace, target.dir.view());
    AttachOutput(out, pending.unseen.file);
    WriteComplete(out, header, text);
  } catch (...) {
    out.file = {};
    DiscardUnseen(pending.unseen);
    throw;
  }
  out.file = {};
  pending.message = NoteWrittenMessage(state, writer, sources);
  target.state->pending_messages.push_back(pending);
}

void WriteStoredMessage(RunState& state, WriterState& writer,
                        const Message& message,
                        std::span<const MessageSource> sources) {
  const MessageDirectory output{state.settings.output_dir, &writer};
  WriteStoredMessage(state, writer, output, message, sources);
  if (ManyWaiting({&output, 1})) {
    PublishStoredMessages(state, writer, {&output, 1});
  }
}

void WriteStoredMessage(RunState& state, WriterState& writer,
                        const Message& message, const Text& name) {
  const MessageSource source{name, {}};
  WriteStoredMessage(state, writer, message, {&source, 1});
}

// Asks, once for all of a directory's waiting messages, whether the read
// that showed their names free still answers for the directory.
void NoteStillListed(std::span<const MessageDirectory> directories) {
  for (const MessageDirectory& directory : directories) {
    StoredDirectory& state = *directory.state;
    state.names_still_listed =
        std::any_of(state.pending_messages.begin(),
                    state.pending_messages.end(),
                    [](const PendingMessage& m) { return m.listed_free; }) &&
        platform::UnchangedSince(state.read_change, directory.dir.view());
  }
}

bool ManyWaiting(std::span<const MessageDirectory> directories) {
  std::size_t waiting = 0;
  for (const MessageDirectory& directory : directories) {
    waiting += directory.state->pending_messages.size();
  }
  return waiting >= kMostPending;
}

void PublishStoredMessages(RunState& state, WriterState& writer,
                           std::span<const MessageDirectory> directories) {
  if (!AnyWaiting(directories)) return;
  // A name never shows a message whose bytes could still be lost.
  CheckIo(SyncUnnamed(writer, directories), kPlace);
  NoteStillListed(directories);
  BeginPublishing(state);
  while (const MessageDirectory* next = FirstWritten(directories)) {
    std::vector<PendingMessage>& pending = next->state->pending_messages;
    Text path;
    try {
      path = Publish(state, next->dir, *next->state, pending.front());
      writer.messages[pending.front().message].published = true;
    } catch (...) {
      DiscardUnseen(pending.front().unseen);
      pending.erase(pending.begin());
      EndPublishing(state, true);
      throw;
    }
    const PendingMessage done = std::move(pending.front());
    pending.erase(pending.begin());
    // Only a message that has its name is logged.
    for (const ShortText<12>& name : done.entry_names) {
      Log(state, "TOVAL - Creating " + path + "  (" + name + ")");
    }
    if (!done.report.empty()) Log(state, "TOVAL - " + Text(done.report));
  }
  EndPublishing(state, false);
}

void PublishStoredMessages(RunState& state, WriterState& writer) {
  const MessageDirectory output{state.settings.output_dir, &writer};
  PublishStoredMessages(state, writer, {&output, 1});
}

void DiscardStoredMessages(StoredDirectory& directory) {
  for (PendingMessage& pending : directory.pending_messages) {
    DiscardUnseen(pending.unseen);
  }
  directory.pending_messages.clear();
}

}  // namespace toval::fidonet
