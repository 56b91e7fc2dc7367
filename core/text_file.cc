#include "core/text_file.h"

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
  std::string kept;
  char c = 0;
  int error = platform::kOk;
  while (PeekText(reader, c, error)) {
    ++reader.position;
    if (c == kLineFeed) break;  // a file saved on Unix
    if (c == kCarriageReturn) {
      if (PeekText(reader, c, error) && c == kLineFeed) ++reader.position;
      break;
    }
    // Characters beyond the capacity are read and dropped, so the next
    // call starts at the next line.
    if (kept.size() < capacity) kept.push_back(c);
  }
  line = kept;
  return error;
}

int CloseText(TextReader& reader) {
  reader.filled = 0;
  reader.position = 0;
  reader.at_end = false;
  return platform::CloseFile(reader.file);
}

}  // namespace toval::text_file
