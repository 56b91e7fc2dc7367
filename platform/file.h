// Files through DOS eyes: paths with "\" or "/", names looked up without
// regard to case, results as DOS error numbers (0 for success).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace toval::platform {

struct File {
  std::intptr_t handle = -1;
  bool writable = false;
  // Which file the system opened, where the open noted it (0 where not):
  // an open file stays that file, so NamesOpenFile need not ask again.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool is_open() const { return handle >= 0; }
};

// Gives the open file, just created in the directory `directory` (DOS
// form; empty for the current one), the owner and group of that directory
// when the program runs as the superuser and the directory belongs to
// another user: a file made by a run as root by hand must stay usable by
// the user whose runs use the directory (the mailer's), or every later
// run of theirs fails. Best effort and silent; nothing on systems without
// owners. Every create below calls it; a caller that creates a file
// another way calls it too.
void GiveToDirectoryOwner(File& file, std::string_view directory);

// Opens an existing file for reading. A directory gives 5.
[[nodiscard]] int OpenRead(std::string_view path, File& file);

// Opens an existing file for reading as OpenRead does, but only a regular
// file: a link at the end of the path is not followed, a FIFO is not
// waited for, and any entry that is not a regular file gives
// kNotRegularFile with nothing left open. For files that come from outside.
[[nodiscard]] int OpenRegularFile(std::string_view path, File& file);

// Creates the file empty, or empties an existing one, for writing.
[[nodiscard]] int CreateFile(std::string_view path, File& file);

// Creates the file for writing only when no entry of the name exists
// (any case); an existing entry gives 5.
[[nodiscard]] int CreateNewFile(std::string_view path, File& file);

// Opens the file for reading and writing at its end, creating it empty
// when no entry of the name exists (any case); a file that exists, made by
// anyone meanwhile, is never emptied. A directory or a read-only file
// gives 5.
[[nodiscard]] int CreateForAppend(std::string_view path, File& file);

// 0 when CreateFile would make the file now: an entry it may empty, or a
// missing name it takes in an existing directory that takes new entries;
// else the DOS error number that CreateFile would give (no permission and a
// read-only disk give 5). Makes and changes nothing.
[[nodiscard]] int ProbeCreate(std::string_view path);

// Opens an existing file for reading and writing, every write at its end.
// A directory or a read-only file gives 5. `size` (unless null) takes the
// file's size at the open.
[[nodiscard]] int OpenAppend(std::string_view path, File& file,
                             std::int64_t* size = nullptr);

// Reads up to `size` bytes; `got` is 0 at the end of the file.
[[nodiscard]] int ReadFile(File& file, char* buffer, std::size_t size,
                           std::size_t& got);

// Writes all `size` bytes at the end (append) or current position.
[[nodiscard]] int WriteFile(File& file, const char* buffer, std::size_t size);

// Size of the open file in bytes.
[[nodiscard]] int FileSize(File& file, std::int64_t& size);

// Reads up to `size` bytes at `offset` without moving the write position.
[[nodiscard]] int ReadAt(File& file, std::int64_t offset, char* buffer,
                         std::size_t size, std::size_t& got);

// Cuts the open file to `size` bytes; a later write goes at its new end.
[[nodiscard]] int TruncateFile(File& file, std::int64_t size);

// Closes the file; closing a file that is not open gives 103.
[[nodiscard]] int CloseFile(File& file);

// Makes the system keep what was written to the open file even through a
// power loss; 0 once the data is on the disk, else the DOS error number.
[[nodiscard]] int SyncFile(File& file);

// True when `path` names the open `file` itself now, the same file and not
// another made under the name since, so that a file kept open may go on
// being written as the file of that name. False when the name is gone or
// names another file, and where the system cannot tell cheaply. When true,
// `size` (unless null) takes the file's size.
bool NamesOpenFile(std::string_view path, File& file,
                   std::int64_t* size = nullptr);

// True when any directory entry of the name exists, of any kind and in any
// case, a dangling link included, whether or not the 8.3 search can see
// it; the whole path is looked at, however long.
bool EntryExists(std::string_view path);

// Why no entry of the name exists, in the system's words ("No such file or
// directory", "Not a directory", "Permission denied"); empty when one
// exists, of any kind and in any case.
std::string EntryProblem(std::string_view path);

// What the user who runs the program wants to do with an existing entry.
enum class Use {
  kList,          // read the names of the directory and open its files
  kWriteInto,     // create files in the directory
  kAppendOrMake,  // append to the file, or create it when it is missing
};

// Why this user cannot `use` the entry `path`, in the system's words;
// empty when the system lets them. Asks the system what it allows, opens
// and changes nothing.
std::string UseProblem(std::string_view path, Use use);

// Removes the file; gives 0, 2 when no entry of the name exists, or 5 when
// it cannot be removed (a directory, no permission).
[[nodiscard]] int RemoveFile(std::string_view path);

// Writes `bytes` into a new file `path` and syncs it, for a record that is
// then put in place by a rename: a file of that name left by an earlier
// process is removed first, none is ever written into. Gives 0 or the DOS
// error number of the first step that failed.
[[nodiscard]] int WriteNewFileSynced(std::string_view path,
                                     std::string_view bytes);

// Gives the complete, closed file `from` the name `to` in the same
// directory, in one step that never replaces an entry: when an entry of the
// name exists (any case) it gives 5 and both stay as they are. On success
// the file has only its new name; on any failure it keeps its old one.
[[nodiscard]] int NameNewFile(std::string_view from, std::string_view to);

// Moves the file `from` into the directory `directory` (DOS form, on the
// file system of `from`) under `name`, taken as it is, in one step that
// never replaces an entry: 5 when an entry of exactly that name exists,
// and both stay as they are. 0 on success; 2 when `from` is gone.
[[nodiscard]] int MoveIntoDirectory(std::string_view from,
                                    std::string_view directory,
                                    std::string_view name);

struct DosStamp {
  int year = 1980, month = 1, day = 1;   // local date
  int hour = 0, minute = 0, second = 0;  // local time of day
};

// Modification time of the open file in local time, seconds rounded down
// to an even number.
[[nodiscard]] int GetFileStamp(File& file, DosStamp& stamp);

// Modification time of the open file in whole seconds since 1970-01-01
// 00:00:00 UTC, to be compared with platform::UnixSeconds.
[[nodiscard]] int GetFileModifiedSeconds(File& file, std::int64_t& seconds);

// Sets the modification time of the open file from local date and time;
// the access time stays.
[[nodiscard]] int SetFileStamp(File& file, const DosStamp& stamp);

}  // namespace toval::platform
