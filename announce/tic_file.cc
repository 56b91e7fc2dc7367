/*
 * Reads a TIC file in blocks and keeps the values an announcement can use. ReadTicFile passes the
 * bytes to a LineSplitter, which gathers a line and hands it to ApplyTicLine; that finds the
 * keyword and stores the value in the TicFile. Limits on line length, line count, byte count and
 * description lines bound what an input can take up.
 */
#include "announce/tic_file.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/text_file.h"
#include "platform/dos_error.h"
#include "platform/file.h"

namespace toval::announce {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = 26;  // ^Z

// Bytes kept of a line: the longest keyword, any usual run of blanks and
// a value of several text lines fit; the rest of a longer line is skipped.
constexpr std::size_t kKeptLineBytes = 512;

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// Only the word is folded, and only a to z, so the keyword passed in must be upper case.
bool SameKeyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

// Ties a keyword to the flag and the string it fills, so that one loop serves all single values.
struct SingleValue {
  std::string_view keyword;  // upper case
  bool TicFile::*seen;
  std::string TicFile::*value;
};

// LFILE and FULLNAME share one flag and one string; whichever comes first with a value wins.
constexpr SingleValue kSingleValues[] = {
    {"AREA", &TicFile::has_area, &TicFile::area},
    {"AREADESC", &TicFile::has_areadesc, &TicFile::areadesc},
    {"FILE", &TicFile::has_file, &TicFile::file},
    {"LFILE", &TicFile::has_long_name, &TicFile::long_name},
    {"FULLNAME", &TicFile::has_long_name, &TicFile::long_name},
    {"REPLACES", &TicFile::has_replaces, &TicFile::replaces},
    {"CRC", &TicFile::has_crc, &TicFile::crc},
    {"FROM", &TicFile::has_from, &TicFile::from},
    {"PW", &TicFile::has_password, &TicFile::password},
    {"ORIGIN", &TicFile::has_origin, &TicFile::origin},
};

std::string_view WithoutTrailingSeparators(std::string_view value) {
  while (!value.empty() && IsSeparator(value.back())) value.remove_suffix(1);
  return value;
}

void AddBounded(std::vector<std::string>& lines, std::string_view line) {
  if (lines.size() < kMaxDescLines) lines.emplace_back(line);
}

// Feeds the bytes of a file to ApplyTicLine line by line.
struct LineSplitter {
  TicFile& tic;
  std::string line;
  bool after_cr = false;
  int lines = 0;

  // Takes one byte; false once the file has ended (^Z or the line limit).
  bool Take(char c) {
    // A CR has already ended the line, so an LF right after it is swallowed. "a\r\n\nb" gives a,
    // an empty line and b.
    const bool line_feed_of_cr = after_cr && c == kLineFeed;
    after_cr = false;
    if (line_feed_of_cr) return true;
    // The unfinished line stays in `line`, where ReadTicFile picks it up.
    if (c == kEndOfFile) return false;
    if (c == kCarriageReturn || c == kLineFeed) {
      after_cr = c == kCarriageReturn;
      return EndLine();
    }
    if (line.size() < kKeptLineBytes) line.push_back(c);
    return true;
  }

  bool EndLine() {
    ApplyTicLine(tic, line);
    line.clear();
    return ++lines < kMaxTicLines;
  }
};

}  // namespace

void ApplyTicLine(TicFile& tic, std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && !IsSeparator(line[end])) ++end;
  const std::string_view keyword = line.substr(0, end);
  if (SameKeyword(keyword, "LDESC")) {
    // A bare LDESC has end equal to the size; one more would make substr throw. In "Ldesc    x"
    // only the first of the four blanks goes.
    const std::size_t text = std::min(end + 1, line.size());
    AddBounded(tic.ldesc, WithoutTrailingSeparators(line.substr(text)));
    return;
  }
  while (end < line.size() && IsSeparator(line[end])) ++end;
  const std::string_view value = WithoutTrailingSeparators(line.substr(end));
  if (SameKeyword(keyword, "DESC")) {
    if (!value.empty()) AddBounded(tic.desc, value);
    return;
  }
  for (const SingleValue& single : kSingleValues) {
    if (!SameKeyword(keyword, single.keyword)) continue;
    // Without a value the flag stays false, so a later line can still fill it.
    if (!(tic.*single.seen) && !value.empty()) {
      tic.*single.seen = true;
      tic.*single.value = value;
    }
    return;
  }
}

int ReadTicFile(std::string_view path, TicFile& tic) {
  tic = TicFile();
  platform::File file;
  int error = platform::OpenRegularFile(path, file);
  if (error != platform::kOk) return error;

  LineSplitter splitter{tic, {}, false, 0};
  std::array<char, 4096> buffer;
  std::size_t total = 0;
  bool ended = false;
  while (!ended && error == platform::kOk) {
    if (total >= kMaxTicBytes) break;  // the line under way is dropped
    std::size_t got = 0;
    // The last read is shortened so that total never passes the limit and the subtraction cannot
    // wrap.
    const std::size_t want = std::min(buffer.size(), kMaxTicBytes - total);
    error = platform::ReadFile(file, buffer.data(), want, got);
    if (error != platform::kOk) break;
    if (got == 0) {
      // A last line without a line end is still a line.
      if (!splitter.line.empty()) splitter.EndLine();
      break;
    }
    // A mark counts only at the start of the file, so later blocks are taken from their first
    // byte.
    const std::size_t first = total == 0
                                  ? text_file::ByteOrderMarkLength(
                                        std::string_view(buffer.data(), got))
                                  : 0;
    total += got;
    for (std::size_t i = first; i < got && !ended; ++i) {
      ended = !splitter.Take(buffer[i]);
    }
  }
  if (ended && !splitter.line.empty() && splitter.lines < kMaxTicLines) {
    splitter.EndLine();  // the line before a ^Z
  }
  // The file is closed after a failed read as well, and the read error takes precedence.
  const int closed = platform::CloseFile(file);
  return error != platform::kOk ? error : closed;
}

}  // namespace toval::announce
