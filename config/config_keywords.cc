#include "config/config_keywords.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "support/text.h"

namespace toval::config {
namespace {

// Which piece of the line a keyword takes as its value.
enum class ValueForm {
  kWord2,        // the second word
  kWords2And3,   // the second and third words, blanks between as written
  kWords2ToEnd,  // everything from the second word to the end of the line
  kNothing,      // the keyword alone does the work
};

enum class Conversion { kNone, kTextInt, kUpperText };

// One keyword: the value goes into `text` or, for numbers, into `number`;
// `flag` is set whenever the keyword is seen.
struct KeywordRule {
  std::string_view keyword;
  ShortText<80> Settings::*text;
  std::int16_t Settings::*number;
  ValueForm form;
  Conversion conversion;
  bool Settings::*flag;
};

// Sized by its rows: a spare default row would match the empty keyword of
// a blank line and write through its null field.
constexpr auto kKeywords = std::to_array<KeywordRule>({
    {"SYSOP", &Settings::SysopName, nullptr, ValueForm::kWords2And3,
     Conversion::kNone, nullptr},
    {"NET", nullptr, &Settings::Net, ValueForm::kWord2, Conversion::kTextInt,
     nullptr},
    {"NODE", nullptr, &Settings::Node, ValueForm::kWord2, Conversion::kTextInt,
     nullptr},
    {"NEXTNET", nullptr, &Settings::NextNet, ValueForm::kWord2,
     Conversion::kTextInt, nullptr},
    {"NEXTNODE", nullptr, &Settings::NextNode, ValueForm::kWord2,
     Conversion::kTextInt, nullptr},
    {"OUTPUT", &Settings::OutputDir, nullptr, ValueForm::kWord2,
     Conversion::kNone, nullptr},
    {"LOGFILE", &Settings::LogFile, nullptr, ValueForm::kWord2,
     Conversion::kNone, nullptr},
    // The tag alone; the reader turns it into the "AREA: " line afterwards.
    {"AREANAME", &Settings::AreaLine, nullptr, ValueForm::kWord2,
     Conversion::kUpperText, &Settings::HaveArea},
    {"ORIGIN", &Settings::Origin, nullptr, ValueForm::kWords2ToEnd,
     Conversion::kNone, &Settings::HaveOrigin},
    {"PACKET", nullptr, nullptr, ValueForm::kNothing, Conversion::kNone,
     &Settings::PacketMode},
    {"INBOUND", &Settings::InboundDir, nullptr, ValueForm::kWord2,
     Conversion::kNone, nullptr},
    {"SDN_DIR", &Settings::SdnDir, nullptr, ValueForm::kWord2,
     Conversion::kNone, nullptr},
    {"ZONE", nullptr, &Settings::Zone, ValueForm::kWord2, Conversion::kTextInt,
     &Settings::HaveZone},
    {"KLUDGES", nullptr, nullptr, ValueForm::kNothing, Conversion::kNone,
     &Settings::Kludges},
    {"LOWERCASE", nullptr, nullptr, ValueForm::kNothing, Conversion::kNone,
     &Settings::LowerCase},
    {"TIC", nullptr, nullptr, ValueForm::kNothing, Conversion::kNone,
     &Settings::Tic},
});
static_assert(std::ranges::none_of(kKeywords,
                                   [](const KeywordRule& rule) {
                                     return rule.keyword.empty();
                                   }),
              "every row names its keyword");

constexpr std::string_view kCommentKeyword = ";";

Text ValueOf(ValueForm form, const Text& line) {
  const std::uint8_t words = text::WordCount(line);
  if (words < 2) return Text();
  switch (form) {
    case ValueForm::kWord2:
      return text::Words(2, 1, line);
    case ValueForm::kWords2And3:
      return text::Words(2, 2, line);
    case ValueForm::kWords2ToEnd:
      return text::Words(2, static_cast<std::uint8_t>(words - 1), line);
    case ValueForm::kNothing:
      break;
  }
  return Text();
}

void Apply(const KeywordRule& rule, Settings& settings, const Text& line) {
  if (rule.form != ValueForm::kNothing) {
    const Text value = ValueOf(rule.form, line);
    if (rule.conversion == Conversion::kTextInt) {
      settings.*rule.number = text::TextInt(value);
    } else if (rule.conversion == Conversion::kUpperText) {
      settings.*rule.text = text::UpperText(value);
    } else {
      settings.*rule.text = value;
    }
  }
  if (rule.flag != nullptr) settings.*rule.flag = true;
}

}  // namespace

Text KeywordOf(const Text& line) {
  return text::UpperText(text::Words(1, 1, line));
}

void ApplyConfigLine(Settings& settings, const Text& line) {
  const Text keyword = KeywordOf(line);
  if (keyword == kCommentKeyword) return;
  for (const KeywordRule& rule : kKeywords) {
    if (keyword == rule.keyword) {
      Apply(rule, settings, line);
      return;
    }
  }
}

}  // namespace toval::config
