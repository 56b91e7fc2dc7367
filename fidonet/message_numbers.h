// The numbers of stored messages N.MSG in a directory.
#pragma once

#include <cstdint>
#include <vector>

#include "core/run_state.h"
#include "fidonet/writer_state.h"
#include "platform/dir_cache.h"

namespace toval::fidonet {

// DIR\N.MSG.
Text MessagePath(const Text& dir, int number);

// Whether an entry of any kind holds the name. Not the directory search:
// it sees only the first 79 characters of a path (beyond them it finds the
// directory itself) and no dangling link.
bool NameTaken(const Text& path);

// The highest number among the directory's ordinary *.MSG files, or 1.
// When `temporaries` is given, the paths of the directory's temporary
// names (see UnseenFile) are put there, from the same read. `highest_name`,
// when given, takes the highest number any *.MSG name of the read holds,
// whatever its entry: no spelling of a higher number's name was there.
// A listing of `dir` kept in the run's `listings` answers; none is made.
std::int16_t HighestMessageNumber(const platform::RunListings& listings,
                                  const Text& dir,
                                  std::vector<Text>* temporaries = nullptr,
                                  std::int16_t* highest_name = nullptr);

// The path of the first free number in the directory `dir` (whose state is
// `directory`) above the run's last one, or above the directory's highest
// before the run's first and after the run created its log (which may be
// named like a message): an entry of any kind already holding the name is
// never replaced. Raises FatalEnd when the numbers run out. `listed_free`
// (unless null) tells whether the directory's last read showed no entry
// of the name in any spelling (StoredDirectory::listed_free_above).
Text FreeMessagePath(const RunState& state, const Text& dir,
                     StoredDirectory& directory, bool* listed_free = nullptr);

// FreeMessagePath in the output directory.
Text FreeMessagePath(const RunState& state, WriterState& writer);

}  // namespace toval::fidonet
