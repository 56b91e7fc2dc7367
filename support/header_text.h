// The texts of a message header that the sysop shapes: a text cut to its
// field at a word's end, and the subject made from a template.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace toval::header_text {

// The fields' room: To and From take 35 bytes, the subject 71.
inline constexpr std::size_t kNameField = 35;
inline constexpr std::size_t kSubjectField = 71;

// The subject of a digest without a SUBJECT line.
inline constexpr std::string_view kDigestSubject = "New files (%N)";

// The text as given when it fits `field` bytes; else cut at its last blank
// within the field (the blank right behind the field counts), or hard at
// the field's end when the field holds no blank, then without the blanks
// at its end. A UTF-8 text is never cut inside a character.
std::string CutAtLastBlank(std::string_view text, std::size_t field,
                           bool utf8 = false);

// What a subject template's escapes stand for.
struct SubjectFacts {
  std::string_view description;  // %D: the subject as the description gives it
  std::string_view first_file;   // %F: the first release file's name
  std::string_view file_echo;    // %E: the file echo ("SDN" for an .SDA)
  std::size_t count = 1;         // %N: the releases of the message
};

// The template with %D, %F, %E, %N and %% replaced; any other "%" and the
// character behind it are kept as written. Not cut: the caller cuts the
// result to its field.
std::string ExpandSubject(std::string_view subject_template,
                          const SubjectFacts& facts);

// The subject of part `part` (1 for the first) of a message in several:
// the first part's is `subject` cut to the field, a later part's ends in
// " #2", " #3" and so on, the subject before it cut so that the whole fits.
std::string PartSubject(std::string_view subject, std::size_t part,
                        bool utf8 = false);

}  // namespace toval::header_text
