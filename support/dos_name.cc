/*
 * Checks names against the 8.3 form, matches them to wildcards, takes search paths apart and tries
 * out the case spellings of a name. Matching rests on one layout: 11 characters, 8 for the name
 * and 3 for the extension, padded with blanks, so that patterns and names compare slot by slot.
 * MatchesPattern builds both sides on each call, while DosPattern keeps the pattern side and walks
 * the name directly. The directory is not read here: entries and the existence test come from the
 * caller.
 */
#include "support/dos_name.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "support/ascii.h"

namespace toval::dos_name {
namespace {

constexpr std::size_t kNameField = 8;
constexpr std::size_t kExtensionField = 3;
constexpr std::size_t kFields = kNameField + kExtensionField;

using Fields = std::array<char, kFields>;

bool IsDosNameChar(unsigned char c) { return kDosNameChars[c]; }

bool IsDosNamePart(std::string_view part, std::size_t longest) {
  if (part.empty() || part.size() > longest) return false;
  for (char c : part) {
    // The table lets "." through, so a second dot is caught here: "A.B.C" is split into "A" and
    // "B.C", and the latter fails.
    if (c == '.' || !IsDosNameChar(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

// "." and ".." have no extension: the whole text is their name field.
bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

// Copies `part` into a blank-padded field of `width` characters, cut to it;
// a "*" fills the rest of the field with "?" when `wild`.
void FillField(std::string_view part, bool wild, char* field,
               std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) field[i] = ' ';
  for (std::size_t i = 0; i < width && i < part.size(); ++i) {
    if (wild && part[i] == '*') {
      // What follows the "*" in its field is dropped: "R*ME" becomes "R" and seven "?".
      for (std::size_t j = i; j < width; ++j) field[j] = '?';
      return;
    }
    field[i] = part[i];
  }
}

// The 8-character name field and 3-character extension field of a name or
// pattern, split at its first ".".
Fields SplitFields(std::string_view text, bool wild) {
  Fields fields{};
  std::string_view name = text;
  std::string_view extension;
  // Split at its first dot, "." would give two blank fields, the same as an empty text.
  if (!IsDotEntry(text)) {
    const std::size_t dot = text.find('.');
    if (dot != std::string_view::npos) {
      name = text.substr(0, dot);
      extension = text.substr(dot + 1);
    }
  }
  FillField(name, wild, fields.data(), kNameField);
  FillField(extension, wild, fields.data() + kNameField, kExtensionField);
  return fields;
}

}  // namespace

bool IsDosName(std::string_view name) {
  if (IsDotEntry(name)) return true;
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return IsDosNamePart(name, kNameField);
  return IsDosNamePart(name.substr(0, dot), kNameField) &&
         IsDosNamePart(name.substr(dot + 1), kExtensionField);
}

bool IsCreatableName(std::string_view path, std::string_view separators) {
  path = path.substr(0, path.find('\0'));
  const std::size_t separator = path.find_last_of(separators);
  const std::string_view name =
      separator == std::string_view::npos ? path : path.substr(separator + 1);
  return IsDosName(name) && name != "." && name != "..";
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  // Only the pattern is expanded; a "*" in the name stays an ordinary character.
  const Fields want = SplitFields(pattern, true);
  const Fields have = SplitFields(name, false);
  for (std::size_t i = 0; i < kFields; ++i) {
    if (want[i] == '?') continue;
    if (ascii::Upper(want[i]) != ascii::Upper(have[i])) return false;
  }
  return true;
}

DosPattern::DosPattern(std::string_view pattern)
    : pattern_(pattern), want_(SplitFields(pattern, true)) {
  // Raised once here, so that MatchesDosName has to raise only the characters of the name.
  for (char& c : want_) c = ascii::Upper(c);
  any_name_ = std::all_of(want_.begin(), want_.begin() + kNameField,
                          [](char c) { return c == '?'; });
}

bool DosPattern::MatchesDosName(std::string_view name) const {
  // "." and ".." fill the name field with their dots: the general rule.
  if (name.empty() || name[0] == '.') {
    // The original pattern text is kept for this path. The loop below would stop at a leading "."
    // with nothing read, and IsDosName refuses names such as ".ABC" here.
    return IsDosName(name) && MatchesPattern(pattern_, name);
  }
  const auto takes = [this](std::size_t field, char c) {
    return want_[field] == '?' || want_[field] == ascii::Upper(c);
  };
  std::size_t at = 0;
  for (; at < name.size() && name[at] != '.'; ++at) {
    const char c = name[at];
    // The length test comes first: a ninth character would otherwise be compared with the first
    // extension slot.
    if (at == kNameField || !IsDosNameChar(static_cast<unsigned char>(c)) ||
        (!any_name_ && !takes(at, c))) {
      return false;
    }
  }
  // The unused slots count as blanks: pattern "12.MSG" refuses "1.MSG" because "2" does not take a
  // blank.
  for (std::size_t field = at; field < kNameField && !any_name_; ++field) {
    if (!takes(field, ' ')) return false;
  }
  std::size_t field = kNameField;
  if (at < name.size()) {  // the "."
    const std::string_view extension = name.substr(at + 1);
    // The upper limit also keeps `field` within the 11 slots in the loop below.
    if (extension.empty() || extension.size() > kExtensionField) return false;
    for (const char c : extension) {
      if (c == '.' || !IsDosNameChar(static_cast<unsigned char>(c)) ||
          !takes(field, c)) {
        return false;
      }
      ++field;
    }
  }
  // Without an extension all three slots are tested against blanks, so "*.MSG" refuses "README"
  // and "*.*" takes it.
  for (; field < kFields; ++field) {
    if (!takes(field, ' ')) return false;
  }
  return true;
}

bool MaskAdmits(std::uint8_t mask, std::uint8_t attributes) {
  constexpr std::uint8_t kNeedMask = kAttrHidden | kAttrSystem | kAttrDirectory;
  // What remains are the entry's restricted bits that the mask lacks. Mask 0x22 with attributes
  // 0x26 leaves 0x04, so the entry is kept out.
  return (attributes & kNeedMask & ~mask) == 0;
}

std::uint8_t ParseDosAttrib(std::string_view value) {
  const std::size_t nul = value.find('\0');
  if (nul != std::string_view::npos) value = value.substr(0, nul);
  if (value.size() < 3 || value[0] != '0' ||
      (value[1] != 'x' && value[1] != 'X')) {
    return 0;
  }
  unsigned bits = 0;
  for (char c : value.substr(2)) {
    const int digit = ascii::HexDigitValue(c);
    if (digit < 0) return 0;
    // Only the low byte is a DOS attribute; the rest are later additions.
    bits = ((bits << 4) | static_cast<unsigned>(digit)) & 0xFFu;
  }
  // "0x2020" runs through 0x02, 0x20, 0x02 and 0x20, as older digits fall out at the top. The last
  // mask drops the two high bits: "0xff" gives 0x3F.
  return static_cast<std::uint8_t>(bits & 0x3Fu);
}

bool SplitSearchPath(std::string_view path, std::string_view separators,
                     std::string_view& directory, std::string_view& pattern) {
  // The cut comes before the split, so a separator beyond the limit is not seen and the pattern
  // may lose its end.
  path = path.substr(0, std::min(path.size(), kMaxSearchPath));
  path = path.substr(0, path.find('\0'));
  const std::size_t separator = path.find_last_of(separators);
  const std::size_t name_start =
      separator == std::string_view::npos ? 0 : separator + 1;
  directory = path.substr(0, name_start);
  pattern = path.substr(name_start);
  return !pattern.empty();
}

bool SplitSearchPath(std::string_view path, std::string_view separators,
                     SearchParts& parts) {
  std::string_view directory;
  std::string_view pattern;
  const bool split = SplitSearchPath(path, separators, directory, pattern);
  // Copied into strings, so the parts may outlive `path`. They are filled even when the pattern is
  // empty and the result is false.
  parts.directory = directory;
  parts.pattern = pattern;
  return split;
}

void SortByName(DirSearch& search) {
  // `next` is an index and is not reset, so sort before the first FindNext; later, entries could
  // be repeated or skipped.
  std::sort(search.entries.begin(), search.entries.end(),
            [](const DirEntry& a, const DirEntry& b) {
              return a.name < b.name;  // std::string compares bytes unsigned
            });
}

Spelling TrySpellings(std::string_view name,
                      const std::function<bool(const std::string&)>& exists) {
  constexpr std::size_t kMostLetters = 4;
  std::array<std::size_t, kMostLetters> letters{};
  std::size_t count = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (!ascii::IsLetter(name[i])) continue;
    if (count == kMostLetters) return Spelling::kUndecided;
    letters[count++] = i;
  }
  std::string spelling(name);
  // Bit k set puts letter k in lower case, so 0 is all capitals and 1 turns "2.msg" into "2.mSG".
  // Without letters the loop runs once, with the name as it is.
  for (unsigned bits = 0; bits < (1u << count); ++bits) {
    for (std::size_t k = 0; k < count; ++k) {
      const char c = name[letters[k]];
      spelling[letters[k]] =
          ((bits >> k) & 1u) != 0 ? ascii::Lower(c) : ascii::Upper(c);
    }
    if (exists(spelling)) return Spelling::kFound;
  }
  return Spelling::kMissing;
}

}  // namespace toval::dos_name
