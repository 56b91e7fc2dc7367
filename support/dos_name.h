// The rules of DOS names and search paths, the same on every system: which
// names DOS could hold, how its wildcards match them, which entries a mask
// lets through. Used by the directory searches of platform/ and by the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace toval::dos_name {

// True when `name` is a valid DOS name: 1-8 characters, optionally "." and
// 1-3 more, no control bytes, blank or any of " * + , / : ; < = > ? [ \ ] |.
// "." and ".." are valid too.
bool IsDosName(std::string_view name);

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolume = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

// Longest path a search takes; longer ones are cut.
inline constexpr std::size_t kMaxSearchPath = 79;

struct DirEntry {
  std::string name;       // 8.3 form, case as stored, at most 12 chars
                          // (FindNamedEntry: the stored name, any length)
  std::int32_t size = 0;  // capped at 2147483647
  std::uint8_t attributes = 0;
};

// A search in progress: the matching entries of the directory, taken as a
// snapshot at find-first and handed out in byte order of their names.
struct DirSearch {
  std::vector<DirEntry> entries;
  std::size_t next = 0;
  // The DOS error number when the directory could not be read for any
  // cause but its absence (no permission, no descriptor left); 0 when it
  // was read or does not exist.
  int error = 0;
};

// Gives true and the next entry of the search, or false at its end.
inline bool FindNext(DirSearch& search, DirEntry& entry) {
  if (search.next >= search.entries.size()) return false;
  entry = search.entries[search.next++];
  return true;
}

// What a look-up by spelling found (TrySpellings).
enum class Spelling { kFound, kMissing, kUndecided };

// True when the last component of `path` (behind the last of `separators`,
// up to a NUL) is a DOS name other than "." and "..". A file is created only
// under such a name: any other would be invisible to every later search,
// so a log under it would be created afresh, empty, at each line.
bool IsCreatableName(std::string_view path, std::string_view separators);

// True when `name` matches the DOS wildcard `pattern` on the 8-character
// name and 3-character extension fields, without regard to ASCII case.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// A pattern made ready once for testing many names, as a directory search
// tests each of its entries.
class DosPattern {
 public:
  explicit DosPattern(std::string_view pattern);

  // The same as IsDosName(name) && MatchesPattern(pattern, name), in one
  // pass over the name.
  bool MatchesDosName(std::string_view name) const;

  // True when every name field matches, as in "*.MSG".
  bool TakesAnyName() const { return any_name_; }

 private:
  std::string pattern_;
  std::array<char, 11> want_;  // raised fields; '?' takes any character
  bool any_name_ = false;      // the name field is all '?', as in "*.MSG"
};

// Which bytes a DOS name may hold: no control byte, blank or any of
// " * + , / : ; < = > ? [ \ ] |. "." only between name and extension.
inline constexpr std::array<bool, 256> kDosNameChars = [] {
  std::array<bool, 256> table{};
  for (int c = 0x21; c < 256; ++c) table[static_cast<std::size_t>(c)] = true;
  for (char c : std::string_view("\"*+,/:;<=>?[\\]|")) {
    table[static_cast<unsigned char>(c)] = false;
  }
  return table;
}();

// True when `stem` can stand before the "." of a DOS name: 1 to 8
// characters a DOS name may hold, no ".". Asked of every name of a large
// directory, so it is inline.
inline bool IsDosStem(std::string_view stem) {
  if (stem.empty() || stem.size() > 8) return false;
  for (const char c : stem) {
    if (c == '.' || !kDosNameChars[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// True when an entry with `attributes` is found by a search with `mask`:
// hidden, system and directory entries need their bits in the mask.
bool MaskAdmits(std::uint8_t mask, std::uint8_t attributes);

// Attribute bits of a user.DOSATTRIB value ("0x22", read to its first NUL);
// 0 when it is not in that form.
std::uint8_t ParseDosAttrib(std::string_view value);

// A search path taken apart as FindFirst takes it: cut to 79 characters
// and at a NUL, the directory part (empty or ending in one of
// `separators`) and the name pattern behind it. False when the pattern is
// empty.
struct SearchParts {
  std::string directory;
  std::string pattern;
};
bool SplitSearchPath(std::string_view path, std::string_view separators,
                     SearchParts& parts);
// The same as views into `path`, for a caller that changes the parts.
bool SplitSearchPath(std::string_view path, std::string_view separators,
                     std::string_view& directory, std::string_view& pattern);

// Puts the entries of the search in byte order of their names.
void SortByName(DirSearch& search);

// Calls `exists` with the spellings of `name` in upper and lower case,
// all capitals first, until one gives true: kFound then, else kMissing.
// kUndecided, with nothing tried, when `name` has more than 4 letters:
// at most 16 spellings are worth a question each.
Spelling TrySpellings(std::string_view name,
                      const std::function<bool(const std::string&)>& exists);

}  // namespace toval::dos_name
