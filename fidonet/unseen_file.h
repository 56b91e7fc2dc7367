// Files of the output directory that no other program can find before they
// are whole and durable: a tosser takes what it finds the moment it finds
// it.
#pragma once

#include <string_view>

#include "platform/dir_cache.h"
#include "platform/file.h"
#include "support/short_text.h"

namespace toval::fidonet {

// A file being written that has no name of its own yet.
struct UnseenFile {
  platform::File file;  // open for reading and writing until it is named
  // The temporary name it is written under where the system cannot make a
  // file without a name; empty otherwise.
  Text temporary;
};

// Creates an empty unseen file in `dir` (DOS form): without a name where the
// system can, else under the first free name of TOVAL$00.TMP to
// TOVAL$99.TMP, 8.3 names that no "*.MSG" or "*.PKT" search can see and no
// message number can take; an entry that holds one of them is left alone.
// Gives 0 or the DOS error number.
int CreateUnseen(const Text& dir, UnseenFile& unseen);

// CreateUnseen's way where the system cannot make a file without a name.
int CreateUnderTemporaryName(const Text& dir, UnseenFile& unseen);

// Gives the whole file its name `path` (DOS form, in the directory it was
// made in), never replacing an entry: 5 when any entry holds the name (any
// case), and the file stays unseen, so that it can be given another one.
// The caller has made its data durable first. Closed once named.
// `listed_free`: the caller's read of the directory, under the run's lock,
// showed no entry of the name in any spelling, so the name is not asked
// for again (an entry of exactly its spelling still gives 5).
int NameUnseen(UnseenFile& unseen, const Text& path, bool listed_free = false);

// Drops a file that is not to be named: closed, its temporary name removed.
void DiscardUnseen(UnseenFile& unseen);

// The search for the temporary names in `dir`, and whether a name it finds
// is one ("?" also matches no character: only two digits make one).
Text TemporaryNamePattern(const Text& dir);
bool IsTemporaryName(std::string_view name);

// Removes every TOVAL$NN.TMP of `dir`, left by runs that were killed while
// writing; only for a run that holds the directory's lock. A listing of
// `dir` kept in the run's `listings` answers; none is made.
void RemoveStaleTemporaries(const platform::RunListings& listings,
                            const Text& dir);

}  // namespace toval::fidonet
