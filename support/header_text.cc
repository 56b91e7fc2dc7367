/*
 * Builds subject lines that fit a header field of limited size. ExpandSubject fills in a template,
 * and PartSubject shortens a subject through CutAtLastBlank, which prefers to end at a whole word
 * and cuts inside one only when no word ends within the field.
 */
#include "support/header_text.h"

#include <string>
#include <string_view>

namespace toval::header_text {
namespace {

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view()
                                        : text.substr(0, last + 1);
}

}  // namespace

std::string CutAtLastBlank(std::string_view text, std::size_t field,
                           bool utf8) {
  if (text.size() <= field) return std::string(text);
  // The last word ends exactly at the edge: "one two" with a field of 3 gives "one".
  if (text[field] == ' ') {
    return std::string(WithoutTrailingBlanks(text.substr(0, field)));
  }
  const std::size_t blank = text.substr(0, field).find_last_of(' ');
  if (blank != std::string_view::npos) {
    const std::string_view words = WithoutTrailingBlanks(text.substr(0, blank));
    // Blanks alone before the last one: no word ends within the field.
    if (!words.empty()) return std::string(words);
  }
  std::size_t cut = field;
  // The byte at `cut` begins the character left out.
  while (utf8 && cut > 0 && IsContinuationByte(text[cut])) --cut;
  return std::string(WithoutTrailingBlanks(text.substr(0, cut)));
}

std::string ExpandSubject(std::string_view subject_template,
                          const SubjectFacts& facts) {
  std::string out;
  for (std::size_t i = 0; i < subject_template.size(); ++i) {
    const char c = subject_template[i];
    // A "%" at the very end has no escape behind it and is kept as it is.
    if (c != '%' || i + 1 == subject_template.size()) {
      out += c;
      continue;
    }
    const char escape = subject_template[++i];
    switch (escape) {
      case 'D':
        out += facts.description;
        break;
      case 'F':
        out += facts.first_file;
        break;
      case 'E':
        out += facts.file_echo;
        break;
      case 'N':
        out += std::to_string(facts.count);
        break;
      case '%':
        out += '%';
        break;
      default:
        // An unknown escape stays in the text with its "%".
        out += '%';
        out += escape;
        break;
    }
  }
  return out;
}

std::string PartSubject(std::string_view subject, std::size_t part, bool utf8) {
  if (part <= 1) return CutAtLastBlank(subject, kSubjectField, utf8);
  const std::string suffix = " #" + std::to_string(part);
  // The suffix is set aside before the cut so that the number survives: part 12 adds " #12" and
  // leaves the subject 4 bytes less.
  return CutAtLastBlank(subject, kSubjectField - suffix.size(), utf8) + suffix;
}

}  // namespace toval::header_text
