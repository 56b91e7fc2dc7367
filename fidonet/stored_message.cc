#include "fidonet/stored_message.h"

#include <string>

#include "fidonet/fido_date.h"
#include "fidonet/message_body.h"
#include "fidonet/output_file.h"
#include "platform/dir_search.h"
#include "run/activity_log.h"
#include "run/console.h"
#include "run/fatal_report.h"
#include "run/run_end.h"
#include "support/dos_path.h"
#include "support/little_endian.h"
#include "support/text.h"

namespace toval::fidonet {
namespace {

constexpr const char* kPlace = "WriteStoredMessage";
constexpr int kHighestNumber = 32767;
constexpr std::int16_t kLocal = 0x0100;

// A NUL-terminated header field of fixed width: the text, then NULs.
std::string Field(const Text& text, std::uint8_t width) {
  return text::JustifyLeft(NulToBlank(text), width, '\0').str();
}

void FillHeader(RunState& state) {
  const Settings& settings = state.settings;
  StoredMessageHeader& header = state.stored_header;
  header.fromUserName = text::ProperText(settings.SysopName);
  header.toUserName = "All";
  header.subject = state.announcement.Lines[0];
  header.dateTime = FidoDateText(state.month_names);
  header.timesRead = 0;
  header.destNode = settings.Node;
  header.origNode = settings.NextNode;
  header.cost = 0;
  header.origNet = settings.NextNet;
  header.destNet = settings.Net;
  header.replyTo = 0;
  header.attribute = settings.HaveOrigin ? 0 : kLocal;
  header.nextReply = 0;
  header.area = settings.AreaLine;
}

Text MessagePath(const Text& dir, int number) {
  return dir + "\\" + text::IntText(number) + ".MSG";
}

// The path of the first free number above the highest in the directory:
// an entry of any kind already holding the name is never replaced. Ends
// the run with a fatal report when the numbers run out.
Text FreeMessagePath(RunState& state) {
  const Text& dir = state.settings.OutputDir;
  int number = NextMessageNumber(dir) + 1;
  while (number <= kHighestNumber &&
         dos_path::FileExists(MessagePath(dir, number))) {
    ++number;
  }
  if (number > kHighestNumber) {
    fatal_report::FatalError(state, "Message numbers exhausted in: " + dir);
  }
  return MessagePath(dir, number);
}

std::int16_t NumberOf(const std::string& entry_name) {
  return text::TextInt(Text(entry_name.substr(0, entry_name.find('.'))));
}

}  // namespace

std::string StoredHeaderText(const StoredMessageHeader& header) {
  std::string bytes = Field(header.fromUserName, 36);
  bytes += Field(header.toUserName, 36);
  bytes += Field(header.subject, 72);
  bytes += text::JustifyRight(NulToBlank(header.dateTime), 19, ' ').str();
  PutZeros(bytes, 1);
  PutWord(bytes, header.timesRead);
  PutWord(bytes, header.destNode);
  PutWord(bytes, header.origNode);
  PutWord(bytes, header.cost);
  PutWord(bytes, header.origNet);
  PutWord(bytes, header.destNet);
  PutZeros(bytes, 8);
  PutWord(bytes, header.replyTo);
  PutWord(bytes, header.attribute);
  PutWord(bytes, header.nextReply);
  bytes += text::UpperText(NulToBlank(header.area)).str();
  return bytes;
}

std::int16_t NextMessageNumber(const Text& dir) {
  const Text pattern = dir + "\\*.MSG";
  std::int16_t highest = 0;
  platform::DirSearch search;
  platform::DirEntry entry;
  bool found = platform::FindFirst(pattern.view(), platform::kAttrArchive,
                                   search, entry);
  while (found) {
    const std::int16_t number = NumberOf(entry.name);
    if (number > highest) highest = number;
    found = platform::FindNext(search, entry);
  }
  return highest == 0 ? 1 : highest;
}

void WriteStoredMessage(RunState& state, const Text& name) {
  FillHeader(state);
  const std::string header = StoredHeaderText(state.stored_header);
  const Text path = FreeMessagePath(state);

  activity_log::LogLine(state, "TOVAL - Creating " + path + "  (" + name + ")");
  const std::string line =
      "      Creating EchoMsg for: " + text::JustifyLeft(name, 14, ' ').str() +
      " (" + path.str() + ")";
  console::WriteLine(line);

  OutputFile& out = state.output;
  CheckIo(OpenOutput(out, path.view(), /*exclusive=*/true), kPlace);
  BufferedWrite(out, header, kPlace);
  BufferedWrite(out, "\r\n", kPlace);
  BufferedWrite(out, AnnouncementBody(state.listing, state.announcement),
                kPlace);
  CommitMessage(out);
  FlushOutput(out, kPlace);
  CloseOutput(out, kPlace);
}

}  // namespace toval::fidonet
