#include "support/dir_listing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/ascii.h"
#include "support/dos_name.h"

namespace toval::dir_listing {
namespace {

constexpr std::size_t kNameField = 8;

// The first eight bytes of a name raised to upper case, first byte
// highest: names in order of their keys are in order of their raised
// beginnings.
std::uint64_t KeyOf(std::string_view name) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const unsigned char c =
        i < name.size() ? static_cast<unsigned char>(ascii::Upper(name[i])) : 0;
    key = (key << 8) | c;
  }
  return key;
}

// Raised names first, then the stored bytes, as unsigned bytes.
int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(ascii::Upper(a[i]));
    const auto y = static_cast<unsigned char>(ascii::Upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

// The fixed beginning of a pattern's name field, raised: every name it
// matches begins with these characters in some case.
std::string FixedBeginning(std::string_view pattern) {
  std::string fixed;
  for (char c : pattern.substr(0, kNameField)) {
    if (c == '*' || c == '?' || c == '.' || c == ' ') break;
    fixed.push_back(ascii::Upper(c));
  }
  return fixed;
}

// The extension a name must end with, "." included, for `pattern` to match
// it: the pattern's when it is one of at most three characters without
// wildcards; empty when the pattern asks for no fixed one.
std::string FixedEnding(std::string_view pattern) {
  const std::size_t dot = pattern.find('.');
  if (dot == std::string_view::npos ||
      pattern.find('.', dot + 1) != std::string_view::npos) {
    return {};
  }
  const std::string_view extension = pattern.substr(dot);
  if (extension.size() < 2 || extension.size() > 4 ||
      extension.find_first_of("*? ") != std::string_view::npos) {
    return {};
  }
  return ascii::Raised(extension);
}

// Whether `name` ends with `raised_ending` without regard to case.
bool EndsWith(std::string_view name, std::string_view raised_ending) {
  return name.size() >= raised_ending.size() &&
         ascii::SameIgnoringCase(
             name.substr(name.size() - raised_ending.size()), raised_ending);
}

}  // namespace

NameMatcher::NameMatcher(std::string_view pattern)
    : beginning_(FixedBeginning(pattern)),
      ending_(FixedEnding(pattern)),
      pattern_(pattern),
      stem_only_(!ending_.empty() && pattern_.TakesAnyName() &&
                 dos_name::IsDosStem(std::string_view(ending_).substr(1))) {
  if (ending_.size() != sizeof lowered_ending_) return;
  std::array<char, sizeof lowered_ending_> lowered{};
  std::array<char, sizeof case_bits_> case_bits{};
  for (std::size_t i = 0; i < ending_.size(); ++i) {
    lowered[i] = ascii::Lower(ending_[i]);
    case_bits[i] = ascii::IsLetter(ending_[i]) ? '\x20' : '\0';
  }
  std::memcpy(&lowered_ending_, lowered.data(), lowered.size());
  std::memcpy(&case_bits_, case_bits.data(), case_bits.size());
  four_byte_ending_ = true;
}

// The cheap test of the ending turns most names away before the full one.
bool NameMatcher::EndsWithEnding(std::string_view name) const {
  return EndsWith(name, ending_);
}

// Questions answered by walking the names before they are indexed.
constexpr int kQuestionsBeforeIndex = 8;

void AppendListedName(std::string& names, std::string_view name) {
  const std::size_t at = names.size();
  names.resize(at + 2 + std::min(name.size(), kLongestListedName));
  PutListedName(names.data() + at, name);
}

void KeptEndings::Add(std::string_view ending) {
  const std::string raised = ascii::Raised(ending);
  if (raised.empty() ||
      std::find(endings_.begin(), endings_.end(), raised) != endings_.end()) {
    return;
  }
  endings_.push_back(raised);
  if (raised.size() != 4) {
    others_.push_back(raised);
    few_words_ = false;
    return;
  }
  std::array<char, 4> lowered{};
  std::array<char, 4> case_bits{};
  for (std::size_t i = 0; i < 4; ++i) {
    lowered[i] = ascii::Lower(raised[i]);
    case_bits[i] = ascii::IsLetter(raised[i]) ? '\x20' : '\0';
  }
  Word word{};
  std::memcpy(&word.lowered, lowered.data(), 4);
  std::memcpy(&word.case_bits, case_bits.data(), 4);
  words_.push_back(word);
  few_words_ = others_.empty() && words_.size() <= few_.size() &&
               std::all_of(words_.begin(), words_.end(), [&](const Word& w) {
                 return w.case_bits == words_.front().case_bits;
               });
  if (few_words_) {
    few_case_bits_ = words_.front().case_bits;
    few_.fill(words_.front().lowered);
    for (std::size_t i = 0; i < words_.size(); ++i) few_[i] = words_[i].lowered;
  }
}

bool KeptEndings::KeepsOther(std::string_view name) const {
  for (const std::string& ending : others_) {
    if (EndsWith(name, ending)) return true;
  }
  return false;
}

bool KeptEndings::CoversEnding(std::string_view ending) const {
  return endings_.empty() || (!ending.empty() && Keeps(ending));
}

bool KeptEndings::Covers(const NameMatcher& matcher) const {
  return CoversEnding(matcher.ending());
}

bool KeptEndings::CoversLookUp(std::string_view name) const {
  // A DOS name finds names of its own extension alone, in some case.
  return endings_.empty() || (dos_name::IsDosName(name) && Keeps(name));
}

Listing::Listing(std::string key, std::string names, KeptEndings kept)
    : key_(std::move(key)), names_(std::move(names)), kept_(std::move(kept)) {}

void Listing::CountQuestion() const {
  if (!indexed_ && ++questions_ > kQuestionsBeforeIndex) BuildIndex();
}

void Listing::BuildIndex() const {
  indexed_ = true;
  for (std::size_t at = 0; at < names_.size();) {
    const std::string_view name = NameAt(at);
    index_.push_back({KeyOf(name), static_cast<std::uint32_t>(at)});
    at += name.size() + 2;
  }
  std::sort(index_.begin(), index_.end(),
            [this](const IndexEntry& a, const IndexEntry& b) {
              if (a.key != b.key) return a.key < b.key;
              return CompareNames(NameAt(a), NameAt(b)) < 0;
            });
}

// Calls `visit` with each listed name that begins with the first eight
// bytes of `raised` in some case: in order of the index once there is
// one, else in the order the names were listed.
template <typename Visit>
void Listing::ForEachBeginning(const std::string& raised, Visit visit) const {
  const std::uint64_t low = KeyOf(raised);
  const std::size_t key_bytes = std::min<std::size_t>(raised.size(), 8);
  const std::uint64_t fixed_mask =
      key_bytes == 0 ? 0 : ~std::uint64_t{0} << (8 * (8 - key_bytes));
  if (!indexed_) {
    // Most names differ in their first byte: no key is worth making.
    const std::string_view fixed =
        std::string_view(raised).substr(0, key_bytes);
    for (std::size_t at = 0; at < names_.size();) {
      const std::string_view name = NameAt(at);
      at += name.size() + 2;
      if (name.size() >= fixed.size() &&
          ascii::SameIgnoringCase(name.substr(0, fixed.size()), fixed)) {
        visit(name);
      }
    }
    return;
  }
  auto at = std::lower_bound(
      index_.begin(), index_.end(), low,
      [](const IndexEntry& e, std::uint64_t key) { return e.key < key; });
  for (; at != index_.end() && (at->key & fixed_mask) == low; ++at) {
    visit(NameAt(*at));
  }
}

void Listing::ForEachMatch(
    std::string_view pattern,
    const std::function<void(std::string_view)>& visit) const {
  ForEachMatch(NameMatcher(pattern), visit);
}

void Listing::ForEachMatch(
    const NameMatcher& matcher,
    const std::function<void(std::string_view)>& visit) const {
  CountQuestion();
  ForEachBeginning(matcher.beginning(), [&](std::string_view name) {
    if (matcher.Matches(name)) visit(name);
  });
}

std::string Listing::FirstIgnoringCase(
    std::string_view name,
    const std::function<bool(std::string_view)>& exists) const {
  CountQuestion();
  std::string match;
  // Only a candidate that would come first is asked about: each question
  // costs a system call.
  const auto keep_first_existing = [&](std::string_view candidate) {
    if (!match.empty() && match <= candidate) return;
    if (exists(candidate)) match = candidate;
  };
  const std::string raised = ascii::Raised(name);
  ForEachBeginning(raised, [&](std::string_view candidate) {
    if (ascii::SameIgnoringCase(candidate, raised)) {
      keep_first_existing(candidate);
    }
  });
  // A DOS name taken as a pattern matches only itself in some case: what
  // was looked for already. Any other plain name is cut to 8.3 first.
  if (match.empty() && name.find_first_of("*?") == std::string_view::npos &&
      !dos_name::IsDosName(name)) {
    ForEachMatch(name, keep_first_existing);
  }
  return match;
}

void Listing::ForEachName(
    const std::function<void(std::string_view)>& visit) const {
  ForEachBeginning(std::string(), visit);
}

void Listing::Add(std::string_view name, bool any_case) {
  if (name.empty()) return;
  CountQuestion();
  if (any_case) {
    const std::string raised = ascii::Raised(name);
    bool listed = false;
    ForEachBeginning(raised, [&](std::string_view candidate) {
      if (ascii::SameIgnoringCase(candidate, raised)) listed = true;
    });
    if (listed) return;
  }
  if (!indexed_) {
    // Unindexed, a name is listed once when no exact name equals it.
    bool listed = false;
    ForEachBeginning(std::string(name.substr(0, 8)),
                     [&](std::string_view candidate) {
                       if (candidate == name) listed = true;
                     });
    if (listed) return;
    AppendListedName(names_, name);
    return;
  }
  const std::uint64_t key = KeyOf(name);
  auto at = std::lower_bound(index_.begin(), index_.end(), key,
                             [&](const IndexEntry& e, std::uint64_t) {
                               if (e.key != key) return e.key < key;
                               return CompareNames(NameAt(e), name) < 0;
                             });
  if (at != index_.end() && at->key == key && NameAt(*at) == name) return;
  const IndexEntry added{key, static_cast<std::uint32_t>(names_.size())};
  AppendListedName(names_, name);
  index_.insert(at, added);
}

}  // namespace toval::dir_listing
