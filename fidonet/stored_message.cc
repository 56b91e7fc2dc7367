#include "fidonet/stored_message.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fidonet/disk_name.h"
#include "fidonet/fido_date.h"
#include "fidonet/kludges.h"
#include "fidonet/message_body.h"
#include "fidonet/output_file.h"
#include "platform/dir_cache.h"
#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "run/activity_log.h"
#include "run/console.h"
#include "run/fatal_report.h"
#include "run/run_end.h"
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

// Whether an entry of any kind holds the name. Not the directory search:
// it sees only the first 79 characters of a path (beyond them it finds the
// directory itself) and no dangling link.
bool NameTaken(const Text& path) { return platform::EntryExists(path.view()); }

// The path of the first free number above the highest in the directory:
// an entry of any kind already holding the name is never replaced. Ends
// the run with a fatal report when the numbers run out.
Text FreeMessagePath(RunState& state) {
  const Text& dir = state.settings.OutputDir;
  // After the first message the highest number is the run's own last one.
  if (state.LastMessageNumber == 0) {
    state.LastMessageNumber = NextMessageNumber(dir);
  }
  int number = state.LastMessageNumber + 1;
  while (number <= kHighestNumber && NameTaken(MessagePath(dir, number))) {
    ++number;
  }
  if (number > kHighestNumber) {
    fatal_report::FatalError(state, "Message numbers exhausted in: " + dir);
  }
  state.LastMessageNumber = static_cast<std::int16_t>(number);
  return MessagePath(dir, number);
}

constexpr int kTemporaryNames = 100;

// Creates the file each message is made in before it takes its number,
// under the first free name of TOVAL$00.TMP to TOVAL$99.TMP: 8.3 names that
// no "*.MSG" search can see and no message number can take. An entry that
// already holds one of them, whoever made it, is left alone. Gives the
// path; IoFailure when none can be created.
Text CreateTemporary(OutputFile& out, const Text& dir) {
  int result = platform::kAccessDenied;
  for (int i = 0; i < kTemporaryNames; ++i) {
    const Text path = dir + "\\TOVAL$" +
                      text::JustifyRight(text::IntText(i), 2, '0') + ".TMP";
    result = OpenOutput(out, path.view(), /*exclusive=*/true);
    if (result == platform::kOk) return path;
    // Only a name already taken is worth trying the next one for.
    if (result != platform::kAccessDenied ||
        !platform::EntryExists(path.view())) {
      break;
    }
  }
  throw IoFailure{result, kPlace};
}

// Writes the whole message into the open temporary file, handed to the
// system and closed when this returns; IoFailure on any failure. There is
// no sync to the disk: it would cost more than the rest of a message.
void WriteComplete(OutputFile& out, const std::string& header,
                   const std::string& body) {
  BufferedWrite(out, header, kPlace);
  BufferedWrite(out, "\r\n", kPlace);
  BufferedWrite(out, body, kPlace);
  CommitMessage(out);
  FlushOutput(out, kPlace);
  CloseOutput(out, kPlace);
}

// After a failure nothing of the message stays behind: the temporary file
// this call created, if any, goes.
void Discard(OutputFile& out, const Text& temporary) {
  if (out.file.is_open()) platform::CloseFile(out.file);
  out.used = 0;
  if (!temporary.empty()) platform::RemoveFile(temporary.view());
}

std::int16_t NumberOf(std::string_view entry_name) {
  return text::TextInt(Text(entry_name.substr(0, entry_name.find('.'))));
}

// Up to this many of the highest numbers are tried per pass over the names.
constexpr std::size_t kNumbersPerPass = 32;

// The distinct numbers above 0 of the names `pattern` finds, highest first.
std::vector<std::int16_t> NumbersHighestFirst(const Text& pattern) {
  std::vector<std::int16_t> numbers;
  platform::ForEachListedName(pattern.view(), [&](std::string_view name) {
    const std::int16_t number = NumberOf(name);
    if (number > 0) numbers.push_back(number);
  });
  std::sort(numbers.begin(), numbers.end(), std::greater<>());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

// The names `pattern` finds numbered `lowest` to `highest`, highest first.
std::vector<std::pair<std::int16_t, std::string>> NamesNumbered(
    const Text& pattern, std::int16_t lowest, std::int16_t highest) {
  std::vector<std::pair<std::int16_t, std::string>> names;
  platform::ForEachListedName(pattern.view(), [&](std::string_view name) {
    const std::int16_t number = NumberOf(name);
    if (number >= lowest && number <= highest) {
      names.emplace_back(number, std::string(name));
    }
  });
  auto higher = [](const auto& a, const auto& b) { return a.first > b.first; };
  std::stable_sort(names.begin(), names.end(), higher);
  return names;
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
  // The numbers come from the names alone; attributes are taken only of
  // the names that could hold the highest.
  const std::vector<std::int16_t> numbers = NumbersHighestFirst(pattern);
  platform::DirEntry entry;
  for (std::size_t first = 0; first < numbers.size();
       first += kNumbersPerPass) {
    const std::size_t last =
        std::min(first + kNumbersPerPass, numbers.size()) - 1;
    for (const auto& [number, name] :
         NamesNumbered(pattern, numbers[last], numbers[first])) {
      if (platform::ListedEntry(pattern.view(), name, platform::kAttrArchive,
                                entry)) {
        return number;
      }
    }
  }
  return 1;
}

void WriteStoredMessage(RunState& state, const Text& name) {
  FillHeader(state);
  const std::string header = StoredHeaderText(state.stored_header);
  // The serial of the message ID is recorded before the message takes a
  // number or anything of it is written.
  const std::string text =
      KludgeLines(state) + AnnouncementBody(state.listing, state.announcement);
  const Text path = FreeMessagePath(state);

  activity_log::LogLine(state, "TOVAL - Creating " + path + "  (" + name + ")");
  const std::string line =
      "      Creating EchoMsg for: " + text::JustifyLeft(name, 14, ' ').str() +
      " (" + path.str() + ")";
  console::WriteLine(line);

  // The message is complete under its number or not there at all, and the
  // number never replaces an entry that took it in the meantime.
  OutputFile& out = state.output;
  Text temporary;
  try {
    temporary = CreateTemporary(out, state.settings.OutputDir);
    WriteComplete(out, header, text);
    CheckIo(platform::NameNewFile(temporary.view(),
                                  DiskPath(state.settings, path).view()),
            kPlace);
  } catch (...) {
    Discard(out, temporary);
    throw;
  }
}

}  // namespace toval::fidonet
