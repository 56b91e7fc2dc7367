// A run-wide record of directory listings, so that a run that searches the
// same directories for every release reads each of them only once.
//
// Each directory searched through RunListings::FindFirst is read once, at its
// first search, and its names are kept; every file the program itself then
// creates in it is added. A listed name is only a candidate: its size and
// attributes are taken from the system when a search matches it, so a file
// removed since is not found. Names another program adds to a listed directory
// after it was read are not seen by these searches (the exact name given to a
// lookup always is). platform::FindFirst reads the directory afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_search.h"
#include "support/numbered_names.h"

namespace toval::platform {

struct KeptListings;

// The run's directory cache: the listings it keeps, the directories it
// resolved, the endings it keeps of each. The searches below answer from
// it; a search that must see the directory as it is now is
// platform::FindFirst. While it lives, the file calls of platform/ resolve
// their paths through it too (the newest one, when there are several).
//
// A cache: its searches are const, though they fill it.
class RunListings {
 public:
  RunListings();
  ~RunListings();
  RunListings(const RunListings&) = delete;
  RunListings& operator=(const RunListings&) = delete;

  // As FindFirst, from the kept listing of the directory of `path`. When the
  // directory has none yet, it is read and kept if `list_new`, else searched
  // afresh as FindFirst does. Gives true and the first entry, or false. A
  // directory that may be entered but not listed still answers a name
  // without wildcards, looked up as FindSpelling does.
  bool FindFirst(std::string_view path, std::uint8_t mask, DirSearch& search,
                 DirEntry& entry, bool list_new = true) const;

  // Calls `visit` with each name of the directory of `path` that matches its
  // pattern and is a valid DOS name, in no set order and without taking
  // sizes or attributes: for a caller that needs the attributes of only a
  // few of them (platform::ListedEntry). The kept listing answers, made now
  // while the directory is read when it has none. Visits nothing when the
  // directory cannot be read.
  void ForEachName(std::string_view path,
                   const std::function<void(std::string_view)>& visit) const;

  // For questions asked of a directory once a run, all answered in one
  // read: calls `visit` with each valid DOS name of the directory of
  // `paths` (patterns in that one directory) that one of the patterns
  // matches, and the index of the first that does, in no set order. A kept
  // listing answers when there is one; else the directory is read afresh
  // and nothing is kept, so that a large directory's names cost no memory
  // the rest of the run. Visits nothing when the directory cannot be read;
  // gives the DOS error number then, unless the directory is missing, else 0.
  int ForEachNameOnce(
      const std::vector<std::string>& paths,
      const std::function<void(std::size_t, std::string_view)>& visit) const;

  // ForEachNameOnce for the numbers of the names of a directory: the names
  // of the directory of `paths` (patterns in that one directory, the first
  // of them the numbered one, see numbered_names::NumberScan) are given to
  // the scan returned, from a kept listing that keeps every name the
  // patterns take, else from a read afresh that keeps nothing. `error` is
  // set as ForEachNameOnce gives it.
  numbered_names::NumberScan ScanNumbersOnce(
      const std::vector<std::string>& paths, int& error) const;

  // True when the directory of `path` has a kept listing, which a later
  // question answers from instead of a read made then.
  bool KeepsListingOf(std::string_view path) const;

  // Calls `visit`, in byte order, with each name of the directory of `path`
  // (a pattern such as "IN\*.SDA") that ends in the pattern's "." and
  // extension in any case but is no DOS name, so that no search sees it: a
  // long name, one with a blank or a second ".". The run's kept listing
  // answers, made now when the directory has none. Where the system gives
  // every entry a DOS name there is none. Visits nothing when the directory
  // cannot be read.
  void ForEachUnsearchableName(
      std::string_view path,
      const std::function<void(std::string_view)>& visit) const;

  // True and the entry when a file of exactly the name at the end of `path`
  // (no pattern: "*" and "?" are characters; a long name too) exists in that
  // directory in any case and `mask` admits it; the entry's name is the
  // stored one, of any length, where the listing shows it. The names of the
  // run's listing of the directory answer, made now when it has none, the
  // first in byte order counting; else
  // the name is asked of the system as spelled (a file made since the
  // directory was read; on Windows, whose listing shows the 8.3 names, a
  // long name then keeps the spelling asked for).
  bool FindNamedEntry(std::string_view path, std::uint8_t mask,
                      DirEntry& entry) const;
  // Tells the run's listings that of the directory of `path` the run asks
  // mostly for names ending in one of `endings` ("." included, any case),
  // such as an inbound's ".SDA" files and its ".SDN" release files: when the
  // directory is read for its listing, only those names are kept, so that a
  // directory of a million other files costs no memory for them. A question
  // the kept names cannot answer for sure (a pattern or name of another
  // ending) reads the directory afresh. Calls for one directory add up;
  // once the directory is listed, it changes nothing.
  void ListOnlyEndings(std::string_view path,
                       const std::vector<std::string>& endings) const;

 private:
  std::unique_ptr<KeptListings> kept_;
  KeptListings* outer_;  // active again when this one ends
};

// True and the entry when `name`, one of the listed names of `path`, still
// exists in that directory and `mask` admits it; false otherwise.
bool ListedEntry(std::string_view path, const std::string& name,
                 std::uint8_t mask, DirEntry& entry);

// For dos_path::FileExists, which the configuration checks ask with no
// RunListings at hand: as RunListings::FindFirst with `list_new` false of
// the newest living RunListings, whose listing of the directory answers
// when it has one; else the directory is searched afresh.
bool FindFirstKnown(std::string_view path, std::uint8_t mask, DirSearch& search,
                    DirEntry& entry);

using dos_name::Spelling;

// Looks afresh, without reading the directory, for an entry that a search
// for the DOS name (no wildcards) at the end of `path` would find: every
// spelling of it in upper and lower case is tried when there are at most
// 16. kFound with the entry, kMissing, or kUndecided when the name has
// more letters (or is no DOS name) and no entry of exactly that name is
// found: then only a search can tell.
Spelling FindSpelling(std::string_view path, std::uint8_t mask,
                      DirEntry& entry);

}  // namespace toval::platform
