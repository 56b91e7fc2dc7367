// DOS text files read line by line through a 4096-byte buffer: a line ends
// at CR (a LF right behind it belongs to the end) and, for files saved on
// Unix, at a LF alone; ^Z or the physical end ends the file. A UTF-8
// byte-order mark at the start is skipped.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/file.h"
#include "support/short_text.h"

namespace toval::text_file {

struct TextReader {
  platform::File file;
  std::array<char, 4096> buffer{};
  std::size_t filled = 0;
  std::size_t position = 0;
  bool at_end = false;   // physical end reached
  bool started = false;  // the first bytes were read
};

// The length of the UTF-8 byte-order mark at the start of `bytes` (the
// first bytes of a file), 0 when there is none. An editor that saves in
// UTF-8 may put one there; it is no character of the first line.
std::size_t ByteOrderMarkLength(std::string_view bytes);

// Opens the file for reading; gives 0 or the DOS error number.
int OpenText(TextReader& reader, std::string_view path);

// As OpenText, but only a regular file, opened as platform::OpenRegularFile
// opens it: a file from outside.
int OpenRegularText(TextReader& reader, std::string_view path);

// True when no further character is left or the next one is ^Z. Gives the
// DOS error number of a failed read in `error`.
bool EndOfText(TextReader& reader, int& error);

// Reads the next line, at most `capacity` characters of it, and skips the
// rest of the line and its line end, CR, CR LF or LF (stopping before a
// ^Z). Gives 0 or the DOS error number of a failed read.
int ReadTextLine(TextReader& reader, std::size_t capacity, Text& line);

// Closes the file; gives 0 or the DOS error number.
int CloseText(TextReader& reader);

}  // namespace toval::text_file
