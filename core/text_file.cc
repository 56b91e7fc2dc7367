#include "core/text_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/dos_error.h"

namespace toval::text_file {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = 26;  // ^Z

// Makes the next character available in the buffer when the file has one.
// Gives 0 or the DOS error number of the read; `has_char` is false at the
// physical end.
int Fill(TextReader& reader, bool& has_char) {
  has_char = false;
  if (reader.position < reader.filled) {
    has_char = true;
    return platform::kOk;
  }
  if (reader.at_end) return platform::kOk;
  std::size_t got = 0;
  int error = platform::ReadFile(reader.file, reader.buffer.data(),
                                 reader.buffer.size(), got);
  if (error != platform::kOk) return error;
  reader.position = 0;
  reader.filled = got <= reader.buffer.size() ? got : reader.buffer.size();
  if (!reader.started) {
    reader.started = true;
    reader.position = ByteOrderMarkLength(
        std::string_view(reader.buffer.data(), reader.filled));
  }
  if (reader.position >= reader.filled) {
    reader.at_end = reader.filled == 0;
    return reader.at_end ? platform::kOk : Fill(reader, has_char);
  }
  has_char = true;
  return platform::kOk;
}

// The next character without taking it; false at the physical end, at ^Z
// and after a failed read, which leaves its number in `error`.
bool PeekText(TextReader& reader, char& c, int& error) {
  bool has_char = false;
  error = Fill(reader, has_char);
  if (!has_char) return false;
  c = reader.buffer[reader.position];
  return c != kEndOfFile;
}

// True for a byte that ends a line's run of characters: a line end or ^Z.
bool EndsRun(char c) {
  return c == kLineFeed || c == kCarriageReturn || c == kEndOfFile;
}

}  // namespace

std::size_t ByteOrderMarkLength(std::string_view bytes) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  return bytes.substr(0, kMark.size()) == kMark ? kMark.size() : 0;
}

int OpenText(TextReader& reader, std::string_view path) {
  reader.filled = 0;
  reader.position = 0;
  reader.at_end = false;
  reader.started = false;
  return platform::OpenRead(path, reader.file);
}

int OpenRegularText(TextReader& reader, std::string_view path) {
  reader.filled = 0;
  reader.position = 0;
  reader.at_end = false;
  return platform::OpenRegularFile(path, reader.file);
}

bool EndOfText(TextReader& reader, int& error) {
  char c = 0;
  return !PeekText(reader, c, error);
}

int ReadTextLine(TextReader& reader, std::size_t capacity, Text& line) {
  if (capacity > kMaxTextLength) capacity = kMaxTextLength;
  char kept[kMaxTextLength];
  std::size_t length = 0;
  int error = platform::kOk;
  bool has_char = false;
  // The line's characters are taken a buffered run at a time, up to the
  // byte that ends the line or the file.
  while ((error = Fill(reader, has_char)) == platform::kOk && has_char) {
    const char* const run = reader.buffer.data() + reader.position;
    const std::size_t available = reader.filled - reader.position;
    std::size_t count = 0;
    while (count < available && !EndsRun(run[count])) ++count;
    // Characters beyond the capacity are read and dropped, so the next
    // call starts at the next line.
    const std::size_t taken = std::min(count, capacity - length);
    std::memcpy(kept + length, run, taken);
    length += taken;
    reader.position += count;
    if (count == available) continue;  // the line goes on in the next fill
    const char end = run[count];
    if (end == kEndOfFile) break;  // left in place: the file ends there
    ++reader.position;             // a LF alone: a file saved on Unix
    if (end == kCarriageReturn) {
      char next = 0;
      if (PeekText(reader, next, error) && next == kLineFeed) {
        ++reader.position;
      }
    }
    break;
  }
  line = std::string_view(kept, length);
  return error;
}

int CloseText(TextReader& reader) {
  reader.filled = 0;
  reader.position = 0;
  reader.at_end = false;
  return platform::CloseFile(reader.file);
}

}  // namespace toval::text_file
