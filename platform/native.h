// The seams of the services that are the same on every system but for a
// few native steps: the system-neutral files (dir_cache.cc,
// dir_lock.cc, storage_sync.cc, file.cc, the searches) call these, and
// each system's files named below give them. Used only inside platform/.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/dir_lock.h"
#include "platform/dir_search.h"
#include "platform/file.h"
#include "support/dir_listing.h"
#include "support/dos_name.h"

namespace toval::platform {

// The DOS-name rules and listings of support/ that the searches use.
using dir_listing::AppendListedName;
using dir_listing::KeptEndings;
using dir_listing::Listing;
using dir_listing::NameMatcher;
using dir_listing::PutListedName;
using dos_name::DosPattern;
using dos_name::IsCreatableName;
using dos_name::IsDosStem;
using dos_name::MaskAdmits;
using dos_name::MatchesPattern;
using dos_name::ParseDosAttrib;
using dos_name::SearchParts;
using dos_name::SortByName;
using dos_name::SplitSearchPath;
using dos_name::TrySpellings;

// In native-posix.cc and native-win32.cc.

// `path` taken apart by SplitSearchPath at this system's separators, with
// the directory then in the form this system's calls take.
bool SplitNativePath(std::string_view path, SearchParts& parts);

// In dir_cache.cc.

// The kept listing of `directory` (as SplitNativePath gives it); when it
// has none and a RunListings lives, the directory is read now and its
// listing kept. Null when neither, or when the directory cannot be read.
const Listing* ListingOf(const std::string& directory);

// In dir_cache-posix.cc and dir_cache-win32.cc.

// The one key a directory's listing is kept under, however the directory
// (as SplitNativePath gives it) is written: `directory` itself where it is
// its own key, else made in `buffer`.
const std::string& ListingKey(const std::string& directory,
                              std::string& buffer);

// Appends to `names` (unless null) every name of `directory` that its
// listing keeps, each put by AppendListedName (support/dir_listing.h), in
// no set order; false when the directory cannot be read. `visit` is called
// with each name that `matcher` takes (every name when it is null) as it
// is read, so that the first question asked of a directory costs no walk
// of its own. When `error` is given, it is set to the DOS error number of
// a directory that cannot be read for any cause but its absence, else 0.
// With `kept`, only the names it keeps are put.
bool ReadNames(const std::string& directory, std::string* names,
               const NameMatcher* matcher,
               const std::function<void(std::string_view)>& visit,
               int* error = nullptr, const KeptEndings* kept = nullptr);

// ReadNames for a scan of numbers: gives every name of `directory` to
// `scan`, keeping none. False when the directory cannot be read, with
// `error` set as ReadNames sets it.
bool ScanNames(const std::string& directory, numbered_names::NumberScan& scan,
               int* error);

// True when names can be looked up in `directory`.
bool Enterable(const std::string& directory);

// True and `entry` when `name` in `directory` exists now and `mask` admits
// it: the size and attributes a search gives for it.
bool NativeEntry(const std::string& directory, const std::string& name,
                 std::uint8_t mask, DirEntry& entry);

// FindSpelling for `name`, a DOS name without wildcards, in `directory`.
Spelling SpellingIn(const std::string& directory, const std::string& name,
                    std::uint8_t mask, DirEntry& entry);

// In dir_lock-posix.cc and dir_lock-win32.cc.

// LockDirectories into `taken`, empty at the call; false, with `busy` set,
// when the wait ran out or (with `refused` set) a lock was refused, and
// then the caller releases what was taken.
bool TakeLocks(const std::vector<std::string>& paths, int wait_milliseconds,
               DirectoryLocks& taken, std::string& busy, bool& refused);

// Releases one lock of DirectoryLocks::handles.
void ReleaseLock(std::intptr_t handle);

// In file-posix.cc and file-win32.cc, for the open `file`.

// Starts writing the file's data to the disk without waiting for it, so
// that the syncs of many files that follow wait for all their data at
// once; does nothing where the system has no such call.
void StartWriteback(File& file);

// FileSize of the open file.
int NativeFileSize(File& file, std::int64_t& size);

// One read of up to `size` bytes at `offset`; `read` is 0 at the end.
int ReadOnceAt(File& file, std::int64_t offset, char* buffer, std::size_t size,
               std::size_t& read);

// In storage_sync-posix.cc and storage_sync-win32.cc.

// The part of SyncStorage for `paths`.
int SyncPaths(const std::vector<std::string>& paths);

// SyncContents: the data of each file, not its directory's entries.
int SyncFilesOnly(const std::vector<std::string>& paths);

}  // namespace toval::platform
