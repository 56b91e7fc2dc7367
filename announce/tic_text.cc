/*
 * Prepares description text for fixed-width lines and a short subject field. IsValidUtf8 and
 * HasMultiByte classify the text, and the caller passes the outcome on as the `utf8` flag, which
 * ExpandTabs, WrapLine and SubjectText hand to CharBytes to step by whole characters. Tabs should
 * be expanded before a line is wrapped, since WrapLine counts a tab as one column. No state is
 * kept between calls.
 */
#include "announce/tic_text.h"

namespace toval::announce {
namespace {

constexpr std::size_t kTabStop = 8;

unsigned char Byte(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes of the UTF-8 character whose lead byte is `lead`, or 0 when
// `lead` leads none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 lead nothing, because they could only start long forms of ASCII. Leads above
  // 0xF4 would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The second byte's bounds that rule out long forms, surrogates and code
// points past U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char second) {
  if (lead == 0xE0) return second >= 0xA0;
  if (lead == 0xED) return second <= 0x9F;
  if (lead == 0xF0) return second >= 0x90;
  if (lead == 0xF4) return second <= 0x8F;
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The bytes of the longest front of `line` within `columns` characters
// and `bytes` bytes.
std::size_t FittingBytes(std::string_view line, std::size_t columns,
                         std::size_t bytes, bool utf8) {
  std::size_t at = 0;
  for (std::size_t count = 0; count < columns && at < line.size(); ++count) {
    // The limit met first decides. With 79 columns and 80 bytes, 40 characters of two bytes fit,
    // and the 41st would end at byte 82.
    const std::size_t next = at + CharBytes(line, at, utf8);
    if (next > bytes) break;
    at = next;
  }
  return at;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char lead = Byte(text, at);
    const std::size_t length = SequenceLength(lead);
    // The length is checked before the continuation bytes are read, so a character cut off at the
    // end is refused without reading past it.
    if (length == 0 || at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if (!IsContinuation(Byte(text, at + i))) return false;
    }
    if (length > 1 && !SecondByteFits(lead, Byte(text, at + 1))) return false;
    at += length;
  }
  return true;
}

bool HasMultiByte(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::size_t CharBytes(std::string_view text, std::size_t at, bool utf8) {
  if (!utf8) return 1;
  // The result is at least 1 even for a stray continuation byte, so loops that step by it move on.
  std::size_t next = at + 1;
  while (next < text.size() && IsContinuation(Byte(text, next))) ++next;
  return next - at;
}

std::string ExpandTabs(std::string_view line, bool utf8) {
  std::string expanded;
  std::size_t column = 0;
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] == '\t') {
      // From column 3 this gives 5 blanks. At column 8 it gives a full 8, so a tab is never empty.
      const std::size_t blanks = kTabStop - column % kTabStop;
      expanded.append(blanks, ' ');
      column += blanks;
      ++at;
      continue;
    }
    const std::size_t length = CharBytes(line, at, utf8);
    expanded.append(line.substr(at, length));
    ++column;
    at += length;
  }
  return expanded;
}

std::vector<std::string> WrapLine(std::string_view line, bool utf8) {
  std::vector<std::string> pieces;
  for (;;) {
    const std::size_t fits = FittingBytes(line, kWrapColumns, kWrapBytes, utf8);
    if (fits == line.size()) break;
    // A blank right behind the piece that fits ends it as well as one in it.
    std::size_t cut = line.rfind(' ', fits);
    // `cut` is where the rest starts and `kept` where the piece ends. For 75 letters, four blanks
    // and a word, `cut` is 78 and `kept` is 75, and the blank left at the front is dropped below.
    std::size_t kept = cut;
    while (kept != std::string_view::npos && kept > 0 &&
           line[kept - 1] == ' ') {
      --kept;
    }
    if (cut == std::string_view::npos || kept == 0) {
      cut = fits;  // one word longer than a line, or blanks before it only
      kept = fits;
    }
    pieces.emplace_back(line.substr(0, kept));
    line.remove_prefix(cut);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  }
  pieces.emplace_back(line);
  return pieces;
}

std::string SubjectText(std::string_view text, bool utf8) {
  // `subject` is a view into this copy, so the copy has to live until the result is built.
  std::string untabbed(text);
  for (char& c : untabbed) {
    if (c == '\t') c = ' ';
  }
  std::string_view subject = TrimBlanks(untabbed);
  if (subject.size() > kSubjectBytes) {
    const std::size_t fits =
        FittingBytes(subject, kSubjectBytes, kSubjectBytes, utf8);
    // The trimmed text starts with no blank, so a blank found here lies behind at least one
    // character and the subject cannot become empty.
    const std::size_t blank = subject.rfind(' ', fits);
    const std::size_t cut = blank == std::string_view::npos ? fits : blank;
    subject = TrimBlanks(subject.substr(0, cut));
  }
  return std::string(subject);
}

}  // namespace toval::announce
