#include "config/config_keywords.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/fido_address.h"
#include "support/text.h"

namespace toval::config {
namespace {

// Which piece of the line a keyword takes as its value.
enum class ValueForm {
  kWord2,        // the second word
  kWords2And3,   // the second and third words, blanks between as written
  kWords2ToEnd,  // everything from the second word to the end of the line
  kPath,         // the second word without the blanks and tabs that end it
  kNothing,      // the keyword alone does the work
};

// kLink: stored as written, shown with its second word (a password)
// masked.
enum class Conversion { kNone, kTextInt, kUpperText, kLink };

// One keyword: the value goes into `text` or, for numbers, into `number`,
// or, for a keyword that may be given again and again, is added to `list`;
// `flag` is set whenever the keyword is seen.
struct KeywordRule {
  std::string_view keyword;
  ShortText<80> Settings::*text;
  std::int16_t Settings::*number;
  ValueForm form;
  Conversion conversion;
  bool Settings::*flag;
  std::vector<ShortText<80>> Settings::*list = nullptr;
  // A value of several fields, or a setting that is no text, number, flag
  // or list: stores it and gives what --check shows after the keyword
  // (nothing for a keyword alone).
  Text (*apply)(Settings&, const Text& value) = nullptr;
};

Text SetPacketOutput(Settings& settings, const Text&) {
  settings.output_mode = OutputMode::kPacket;
  return Text();
}

// "mask TAG [DIRECTORY]": the tag as written, whole, however long, so
// that the check can refuse one longer than an area tag may be.
Text ApplyRoute(Settings& settings, const Text& value) {
  Route route;
  route.mask = text::Words(1, 1, value);
  route.tag = text::Words(2, 1, value);
  route.dir = text::Words(3, 1, value);
  route.extra_words = text::WordCount(value) > 3;
  settings.routes.push_back(route);
  Text shown = Text(route.mask) + " -> " + route.tag;
  if (!route.dir.empty()) shown = shown + " in " + Text(route.dir);
  return shown;
}

Text ApplyExclude(Settings& settings, const Text& value) {
  // Whole, so that the check sees a second word, which no mask holds.
  settings.excludes.push_back(value);
  return Text(settings.excludes.back());
}

// Sized by its rows: a row left over would be an empty keyword that every
// empty line matches, storing through a null field.
constexpr auto kKeywords = std::to_array<KeywordRule>({
    {"SYSOP", &Settings::sysop_name, nullptr, ValueForm::kWords2And3,
     Conversion::kNone, nullptr},
    {"NET", nullptr, &Settings::net, ValueForm::kWord2, Conversion::kTextInt,
     nullptr},
    {"NODE", nullptr, &Settings::node, ValueForm::kWord2, Conversion::kTextInt,
     nullptr},
    {"NEXTNET", nullptr, &Settings::next_net, ValueForm::kWord2,
     Conversion::kTextInt, nullptr},
    {"NEXTNODE", nullptr, &Settings::next_node, ValueForm::kWord2,
     Conversion::kTextInt, nullptr},
    {"OUTPUT", &Settings::output_dir, nullptr, ValueForm::kPath,
     Conversion::kNone, nullptr},
    {"LOGFILE", &Settings::log_file, nullptr, ValueForm::kPath,
     Conversion::kNone, nullptr},
    // The tag alone; the reader turns it into the "AREA: " line afterwards.
    {"AREANAME", &Settings::area_line, nullptr, ValueForm::kWord2,
     Conversion::kUpperText, &Settings::have_area},
    {"ORIGIN", &Settings::origin, nullptr, ValueForm::kWords2ToEnd,
     Conversion::kNone, &Settings::have_origin},
    {"PACKET", nullptr, nullptr, ValueForm::kNothing, Conversion::kNone,
     nullptr, nullptr, SetPacketOutput},
    {"INBOUND", &Settings::inbound_dir, nullptr, ValueForm::kPath,
     Conversion::kNone, nullptr},
    {"SDN_DIR", &Settings::sdn_dir, nullptr, ValueForm::kPath,
     Conversion::kNone, nullptr},
    {"ZONE", nullptr, &Settings::zone, ValueForm::kWord2, Conversion::kTextInt,
     &Settings::have_zone},
    {"KLUDGES", nullptr, nullptr, ValueForm::kNothing, Conversion::kNone,
     &Settings::kludges},
    {"LOWERCASE", nullptr, nullptr, ValueForm::kNothing, Conversion::kNone,
     &Settings::lower_case},
    {"TIC", nullptr, nullptr, ValueForm::kNothing, Conversion::kNone,
     &Settings::tic},
    {"TICLINK", nullptr, nullptr, ValueForm::kWords2ToEnd, Conversion::kLink,
     nullptr, &Settings::tic_links},
    {"TICAREA", nullptr, nullptr, ValueForm::kWord2, Conversion::kNone, nullptr,
     &Settings::tic_areas},
    {"HISTORY", &Settings::history_file, nullptr, ValueForm::kPath,
     Conversion::kNone, nullptr},
    {"HISTORYDAYS", nullptr, &Settings::history_days, ValueForm::kWord2,
     Conversion::kTextInt, nullptr},
    {"DONE", &Settings::done_dir, nullptr, ValueForm::kPath, Conversion::kNone,
     nullptr},
    {"KEEPTIC", nullptr, nullptr, ValueForm::kNothing, Conversion::kNone,
     &Settings::keep_tic},
    // Texts of the message header, written as given.
    {"TONAME", &Settings::to_name, nullptr, ValueForm::kWords2ToEnd,
     Conversion::kNone, &Settings::have_to_name},
    {"FROMNAME", &Settings::from_name, nullptr, ValueForm::kWords2ToEnd,
     Conversion::kNone, &Settings::have_from_name},
    {"SUBJECT", &Settings::subject_template, nullptr, ValueForm::kWords2ToEnd,
     Conversion::kNone, &Settings::have_subject},
    {"ROUTE", nullptr, nullptr, ValueForm::kWords2ToEnd, Conversion::kNone,
     nullptr, nullptr, &ApplyRoute},
    {"EXCLUDE", nullptr, nullptr, ValueForm::kWords2ToEnd, Conversion::kNone,
     nullptr, nullptr, &ApplyExclude},
    {"DIGEST", nullptr, nullptr, ValueForm::kNothing, Conversion::kNone,
     &Settings::digest},
    {"MAXMSGSIZE", nullptr, &Settings::max_msg_size, ValueForm::kWord2,
     Conversion::kTextInt, &Settings::have_max_msg_size},
    {"HOLD", nullptr, &Settings::hold_hours, ValueForm::kWord2,
     Conversion::kTextInt, &Settings::have_hold},
});
static_assert(std::ranges::none_of(kKeywords,
                                   [](const KeywordRule& rule) {
                                     return rule.keyword.empty();
                                   }),
              "every row names its keyword");

constexpr char kCommentMark = ';';
// What --check shows of a password, whatever its length.
constexpr std::string_view kMaskedPassword = "********";
constexpr std::string_view kBlankOrTab = " \t";

// The text without the blanks and tabs at its end.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(kBlankOrTab);
  return last == std::string_view::npos ? std::string_view()
                                        : text.substr(0, last + 1);
}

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
    case ValueForm::kPath:
      // No path ends in blanks: DOS drops them from a name, and a blank
      // kept there would name another directory than the one meant.
      return Text(WithoutTrailingBlanks(text::Words(2, 1, line).view()));
    case ValueForm::kNothing:
      break;
  }
  return Text();
}

// The link's address with its password (all behind the address) masked;
// a lone word is masked too unless it is an address, as it may be the
// password alone.
Text Masked(const Text& link) {
  if (link.empty()) return link;
  const Text first = text::Words(1, 1, link);
  fido_address::Address address;
  if (!fido_address::Parse(first.view(), address)) return kMaskedPassword;
  if (text::WordCount(link) < 2) return link;
  return first + " " + Text(kMaskedPassword);
}

// Stores the line's value into the rule's field and tells what was stored.
LineEffect Apply(const KeywordRule& rule, Settings& settings,
                 const Text& line) {
  LineEffect effect;
  effect.outcome = LineOutcome::kStored;
  effect.keyword = rule.keyword;
  if (rule.form != ValueForm::kNothing) {
    const Text value = ValueOf(rule.form, line);
    if (rule.apply != nullptr) {
      effect.kind = ValueKind::kRule;
      effect.text = rule.apply(settings, value);
    } else if (rule.conversion == Conversion::kTextInt) {
      settings.*rule.number = text::TextInt(value);
      effect.kind = ValueKind::kNumber;
      effect.number = settings.*rule.number;
      if (!text::IsNumberText(value)) {
        effect.outcome = LineOutcome::kNotANumber;
        effect.written = value;
      }
    } else if (rule.list != nullptr) {
      (settings.*rule.list).push_back(value);
      effect.kind = ValueKind::kText;
      effect.text = rule.conversion == Conversion::kLink
                        ? Masked(value)
                        : Text((settings.*rule.list).back());
    } else {
      settings.*rule.text = rule.conversion == Conversion::kUpperText
                                ? text::UpperText(value)
                                : value;
      effect.kind = ValueKind::kText;
      effect.text = settings.*rule.text;
    }
  }
  if (rule.flag != nullptr) settings.*rule.flag = true;
  if (rule.form == ValueForm::kNothing && rule.apply != nullptr) {
    rule.apply(settings, Text());
  }
  return effect;
}

const KeywordRule* RuleOf(std::string_view keyword) {
  for (const KeywordRule& rule : kKeywords) {
    if (keyword == rule.keyword) return &rule;
  }
  return nullptr;
}

// The keyword that tabs around it join into the first word (a tab does not
// separate words), or nullptr when the first word holds no tab or the
// piece before its first tab, leading tabs aside, is no keyword.
const KeywordRule* RuleBesideTab(std::string_view word) {
  if (word.find('\t') == std::string_view::npos) return nullptr;
  word.remove_prefix(std::min(word.find_first_not_of('\t'), word.size()));
  return RuleOf(word.substr(0, word.find('\t')));
}

// Why a first word that is no keyword missed one: a keyword that a tab
// joins to its value, a keyword alone with blanks behind it, or a word
// that is no keyword at all.
LineEffect Unrecognised(const Text& keyword, const Text& line) {
  LineEffect effect;
  const std::string_view word = keyword.view();
  const std::string_view unblanked =
      word.substr(0, word.find_last_not_of(' ') + 1);
  if (const KeywordRule* rule = RuleBesideTab(word)) {
    effect.outcome = LineOutcome::kTabBesideKeyword;
    effect.keyword = rule->keyword;
  } else if (const KeywordRule* alone = RuleOf(unblanked);
             alone != nullptr && unblanked.size() < word.size()) {
    effect.outcome = LineOutcome::kBlanksAfterKeyword;
    effect.keyword = alone->keyword;
  } else {
    effect.outcome = LineOutcome::kUnknownKeyword;
    effect.written = text::Words(1, 1, line);
  }
  return effect;
}

}  // namespace

Text KeywordOf(const Text& line) {
  return text::UpperText(text::Words(1, 1, line));
}

LineEffect ApplyConfigLine(Settings& settings, const Text& line) {
  const Text keyword = KeywordOf(line);
  LineEffect effect;
  if (keyword.empty()) return effect;
  // No keyword starts with ";": ";" alone marks a comment, and ";NET 170"
  // is a line put out of use; neither changes anything.
  if (keyword.At(1) == kCommentMark) {
    effect.outcome = LineOutcome::kComment;
    return effect;
  }
  if (const KeywordRule* rule = RuleOf(keyword.view())) {
    return Apply(*rule, settings, line);
  }
  // A keyword that takes no value means the same with blanks or tabs
  // behind it: they are invisible in an editor, and a PACKET lost to them
  // would send the announcements where nothing reads them.
  if (const KeywordRule* alone = RuleOf(WithoutTrailingBlanks(keyword.view()));
      alone != nullptr && alone->form == ValueForm::kNothing) {
    return Apply(*alone, settings, line);
  }
  return Unrecognised(keyword, line);
}

}  // namespace toval::config
