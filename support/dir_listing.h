// The directory listings that platform/dir_cache.h keeps: the names of
// each directory, kept and indexed the same way on every system, without a
// system call.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/dos_name.h"

namespace toval::dir_listing {

// What a search's pattern asks of a listed name, made ready once.
class NameMatcher {
 public:
  explicit NameMatcher(std::string_view pattern);

  // True when `name` is a DOS name that the pattern matches. Asked of
  // every name of a large directory, so it is inline.
  bool Matches(std::string_view name) const {
    if (four_byte_ending_ ? !EndsWithWord(name) : !EndsWithEnding(name)) {
      return false;
    }
    // "*.MSG": all that is left to ask is whether a DOS name stands there.
    if (stem_only_) {
      return dos_name::IsDosStem(name.substr(0, name.size() - ending_.size()));
    }
    return pattern_.MatchesDosName(name);
  }

  // Whether the pattern takes every DOS stem before a fixed ending of four
  // bytes ("*.MSG"), so that every name of a stem of digits and the ending
  // matches.
  bool TakesAnyStemOfWordEnding() const {
    return stem_only_ && four_byte_ending_;
  }

  // The raised fixed beginning every matching name has in some case.
  const std::string& beginning() const { return beginning_; }
  // The raised fixed ending every matching name has in some case; empty
  // when there is none.
  const std::string& ending() const { return ending_; }

 private:
  // A fixed ending of four bytes (".MSG") is compared as one word: the
  // name's last four bytes with the case bit of each letter of the ending
  // set, against the ending in lower case.
  bool EndsWithWord(std::string_view name) const {
    if (name.size() < 4) return false;
    std::uint32_t tail = 0;
    std::memcpy(&tail, name.data() + name.size() - 4, sizeof tail);
    return (tail | case_bits_) == lowered_ending_;
  }
  bool EndsWithEnding(std::string_view name) const;

  std::string beginning_;
  std::string ending_;  // raised, "." included; empty when not fixed
  dos_name::DosPattern pattern_;
  // Any name with the ending matches when it is a DOS name ("*.MSG").
  bool stem_only_;
  bool four_byte_ending_ = false;
  std::uint32_t lowered_ending_ = 0;
  std::uint32_t case_bits_ = 0;
};

// The endings (raised, "." included) of the names a listing keeps, for a
// large directory of which the run can only ever ask for a few kinds of
// names; none: it keeps every name.
class KeptEndings {
 public:
  bool empty() const { return endings_.empty(); }
  void Add(std::string_view ending);
  // Whether `name` ends in one of them in some case. Asked of every name
  // of a large directory: an ending of four bytes is compared as one word.
  bool Keeps(std::string_view name) const {
    if (few_words_) {
      // Most names are kept by none: four compares without a loop.
      if (name.size() < 4) return false;
      std::uint32_t tail = 0;
      std::memcpy(&tail, name.data() + name.size() - 4, sizeof tail);
      tail |= few_case_bits_;
      return tail == few_[0] || tail == few_[1] || tail == few_[2] ||
             tail == few_[3];
    }
    if (endings_.empty()) return true;
    if (name.size() >= 4) {
      std::uint32_t tail = 0;
      std::memcpy(&tail, name.data() + name.size() - 4, sizeof tail);
      for (const Word& word : words_) {
        if ((tail | word.case_bits) == word.lowered) return true;
      }
    }
    return !others_.empty() && KeepsOther(name);
  }
  // Whether every name `matcher` takes is kept.
  bool Covers(const NameMatcher& matcher) const;
  // Whether every name a case-blind lookup of `name` can give is kept
  // (Listing::FirstIgnoringCase).
  bool CoversLookUp(std::string_view name) const;

 private:
  // A four-byte ending in lower case, with the case bit of each letter.
  struct Word {
    std::uint32_t lowered;
    std::uint32_t case_bits;
  };
  bool KeepsOther(std::string_view name) const;
  bool CoversEnding(std::string_view ending) const;
  std::vector<std::string> endings_;
  std::vector<Word> words_;  // of the endings of four bytes
  // Set while the endings are at most four words with the same case bits
  // (".SDA", ".SDN") and no other: their lowered forms, the first repeated
  // in the free places.
  bool few_words_ = false;
  std::uint32_t few_case_bits_ = 0;
  std::array<std::uint32_t, 4> few_{};
  std::vector<std::string> others_;  // the other endings
};

// One directory's names, read once. The first few questions walk the
// names as they were read, which is cheaper than sorting them when a run
// asks few (one release per session); after that they are indexed by
// their beginnings raised to upper case, so that a case-blind lookup or a
// pattern with a fixed beginning touches only the names that can match.
class Listing {
 public:
  // `names`: every name of the directory that `kept` keeps, each put by
  // AppendListedName.
  Listing(std::string key, std::string names, KeptEndings kept = {});

  // The ListingKey of the directory (platform/native.h).
  const std::string& key() const { return key_; }
  // Which names it keeps: a question for others is asked of the directory.
  const KeptEndings& kept() const { return kept_; }

  // Calls `visit` with each listed DOS name that `pattern` matches.
  void ForEachMatch(std::string_view pattern,
                    const std::function<void(std::string_view)>& visit) const;
  void ForEachMatch(const NameMatcher& matcher,
                    const std::function<void(std::string_view)>& visit) const;

  // The first listed name in byte order equal to `name` without regard to
  // case for which `exists` holds; failing that, for a name without
  // wildcards, the first such listed DOS name that `name` taken as a
  // pattern matches; empty when there is none.
  std::string FirstIgnoringCase(
      std::string_view name,
      const std::function<bool(std::string_view)>& exists) const;

  // Calls `visit` with every listed name, DOS name or not.
  void ForEachName(const std::function<void(std::string_view)>& visit) const;

  // Lists `name`, unless an entry of exactly that name is listed (of that
  // name in any case when `any_case`).
  void Add(std::string_view name, bool any_case);

 private:
  struct IndexEntry {
    std::uint64_t key;
    std::uint32_t offset;  // of the name in names_
  };

  // The name whose length stands at `offset` of names_.
  std::string_view NameAt(std::size_t offset) const {
    const auto low = static_cast<unsigned char>(names_[offset]);
    const auto high = static_cast<unsigned char>(names_[offset + 1]);
    return std::string_view(names_.data() + offset + 2,
                            low | static_cast<std::size_t>(high) << 8);
  }
  std::string_view NameAt(const IndexEntry& at) const {
    return NameAt(at.offset);
  }
  // Counts a question; builds the index once questions are many.
  void CountQuestion() const;
  void BuildIndex() const;
  template <typename Visit>
  void ForEachBeginning(const std::string& raised, Visit visit) const;

  std::string key_;
  std::string names_;  // every name kept, behind its length
  KeptEndings kept_;
  // Built at the first question past the few that walk the names; by
  // raised name, then stored bytes.
  mutable std::vector<IndexEntry> index_;
  mutable bool indexed_ = false;
  mutable int questions_ = 0;
};

// Appends `name` to `names` in the form a Listing keeps them: its length in
// two bytes, low byte first, then its bytes, so that a walk over the names
// needs no search for their ends.
void AppendListedName(std::string& names, std::string_view name);

inline constexpr std::size_t kLongestListedName = 0xFFFF;

// Puts `name` at `put` in that form, where the bytes of `name` may begin
// at `put` or after it; gives the bytes written. Most names are a few
// bytes: copied one by one, front to back, which is safe as they move
// towards the front.
inline std::size_t PutListedName(char* put, std::string_view name) {
  // No system gives a name this long; a longer one could not be told apart.
  name = name.substr(0, kLongestListedName);
  const char* from = name.data();
  char* to = put + 2;
  for (std::size_t i = 0; i < name.size(); ++i) to[i] = from[i];
  put[0] = static_cast<char>(name.size() & 0xFF);
  put[1] = static_cast<char>(name.size() >> 8);
  return name.size() + 2;
}

}  // namespace toval::dir_listing
