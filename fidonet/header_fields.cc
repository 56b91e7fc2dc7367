#include "fidonet/header_fields.h"

#include <algorithm>
#include <string>

#include "support/text.h"

namespace toval::fidonet {
namespace {

using header_text::CutAtLastBlank;
using header_text::kNameField;
using header_text::kSubjectField;

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// The description's subject as the field holds it: its first 71 bytes,
// backed off to a character's start in a UTF-8 text.
std::string_view DescriptionSubject(std::string_view description, bool utf8) {
  if (description.size() <= kSubjectField) return description;
  std::size_t cut = kSubjectField;
  while (utf8 && cut > 0 && IsContinuationByte(description[cut])) --cut;
  return description.substr(0, cut);
}

// A NUL would end the field early in both layouts, which write it as a
// blank; it is made one before the cut so that the cut sees what is
// written.
std::string WithoutNuls(std::string text) {
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

std::string CutName(const ShortText<80>& name, bool utf8) {
  return CutAtLastBlank(WithoutNuls(name.str()), kNameField, utf8);
}

}  // namespace

ShortText<35> ShapedTo(const Settings& settings, bool utf8) {
  if (!settings.have_to_name) return "All";
  return ShortText<35>(CutName(settings.to_name, utf8));
}

ShortText<35> ShapedFrom(const Settings& settings, bool utf8) {
  if (!settings.have_from_name) return text::ProperText(settings.sysop_name);
  return ShortText<35>(CutName(settings.from_name, utf8));
}

header_text::SubjectFacts SubjectFactsOf(const FileListing& listing,
                                         const AnnouncementText& text) {
  header_text::SubjectFacts facts;
  facts.description = text.lines[0].view();
  facts.first_file = listing.first_file.empty() ? listing.description_file
                                                : listing.first_file;
  facts.file_echo = listing.file_echo;
  facts.count = 1;
  return facts;
}

ShortText<71> ShapedSubject(const Settings& settings,
                            const header_text::SubjectFacts& facts, bool utf8,
                            std::string_view fallback) {
  std::string_view subject_template = settings.subject_template.view();
  if (!settings.have_subject) {
    if (fallback.empty()) return facts.description;
    subject_template = fallback;
  }
  header_text::SubjectFacts shown = facts;
  shown.description = DescriptionSubject(facts.description, utf8);
  return ShortText<71>(CutAtLastBlank(
      WithoutNuls(header_text::ExpandSubject(subject_template, shown)),
      kSubjectField, utf8));
}

}  // namespace toval::fidonet
