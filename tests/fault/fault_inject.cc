// A test-only preload library: makes chosen calls of the C library fail, so
// that the end-to-end tests can show what a run leaves behind after a full
// disk or a failing device. Never linked into the program.
//
//   TOVAL_FAULT_CALL   write, fsync (fsync, fdatasync, syncfs), close, open
//                      (open, openat, creat; a file made without a name
//                      counts as opened in its directory) or rename
//                      (rename, renameat, renameat2, link, linkat) or
//                      flock (of a descriptor opened under the path)
//   TOVAL_FAULT_NTH    the first call that fails, counting from 1 (default 1)
//   TOVAL_FAULT_TIMES  how many calls fail from there on; 0 for all (default 1)
//   TOVAL_FAULT_ERRNO  ENOSPC, EIO, EACCES, EINVAL and a few more by name,
//                      or a number (default ENOSPC)
//   TOVAL_FAULT_PATH   only calls on paths holding this text count: for
//                      write, fsync and close, descriptors opened under
//                      such a path (for syncfs, a directory under it);
//                      directories opened for a search never count
//   TOVAL_FAULT_SHORT  when set, the Nth write writes half its bytes and
//                      reports that short count; the failures start with
//                      the call after it
//   TOVAL_FAULT_STOP   when set, the chosen calls do not fail: the process
//                      stops itself (SIGSTOP) just before each, so that a
//                      test can look at the files or kill it there
//
// TOVAL_FAULT_CALL "change" counts every call that changes a file or a
// directory: write, fsync, open for writing or creating, rename or link,
// unlink, ftruncate.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxDescriptors = 4096;

struct Plan {
  bool loaded = false;
  char call[16] = "";
  long nth = 1;
  long times = 1;
  int error = ENOSPC;
  const char* path = nullptr;
  bool short_write = false;
  bool stop = false;
  long seen = 0;  // matching calls so far
};

Plan plan;
bool watched[kMaxDescriptors];
bool watched_directory[kMaxDescriptors];  // for syncfs alone

int ErrorNumber(const char* text) {
  static const struct {
    const char* name;
    int number;
  } kNames[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EACCES", EACCES},
                {"EDQUOT", EDQUOT}, {"EINVAL", EINVAL}, {"EPERM", EPERM},
                {"EROFS", EROFS},   {"EEXIST", EEXIST}, {"EINTR", EINTR}};
  if (text == nullptr || *text == '\0') return ENOSPC;
  for (const auto& entry : kNames) {
    if (std::strcmp(text, entry.name) == 0) return entry.number;
  }
  const int number = std::atoi(text);
  return number > 0 ? number : EIO;
}

long Number(const char* text, long fallback) {
  return text == nullptr || *text == '\0' ? fallback : std::atol(text);
}

const Plan& Load() {
  if (!plan.loaded) {
    const char* call = std::getenv("TOVAL_FAULT_CALL");
    if (call != nullptr) {
      std::strncpy(plan.call, call, sizeof plan.call - 1);
    }
    plan.nth = Number(std::getenv("TOVAL_FAULT_NTH"), 1);
    plan.times = Number(std::getenv("TOVAL_FAULT_TIMES"), 1);
    plan.error = ErrorNumber(std::getenv("TOVAL_FAULT_ERRNO"));
    const char* path = std::getenv("TOVAL_FAULT_PATH");
    plan.path = path != nullptr && *path != '\0' ? path : nullptr;
    plan.short_write = std::getenv("TOVAL_FAULT_SHORT") != nullptr;
    plan.stop = std::getenv("TOVAL_FAULT_STOP") != nullptr;
    plan.loaded = true;
  }
  return plan;
}

bool PathCounts(const char* path) {
  const Plan& p = Load();
  return p.path == nullptr ||
         (path != nullptr && std::strstr(path, p.path) != nullptr);
}

bool IsUnnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

// A directory's path with a "/" behind it, so that a filter for the files
// in it ("/OUT/") matches the directory too.
bool DirectoryCounts(const char* path) {
  if (Load().path == nullptr) return true;
  if (path == nullptr) return false;
  char with_slash[4096];
  snprintf(with_slash, sizeof with_slash, "%s/", path);
  return std::strstr(with_slash, Load().path) != nullptr;
}

bool DescriptorCounts(int fd) {
  if (Load().path == nullptr) return true;
  return fd >= 0 && fd < kMaxDescriptors && watched[fd];
}

enum class Verdict { kPass, kShort, kFail };

// Counts one call of `kind` that passed the filter and tells its fate.
Verdict Decide(const char* kind);

Verdict Judge(const char* kind) {
  const Verdict verdict = Decide(kind);
  if (verdict != Verdict::kFail || !plan.stop) return verdict;
  raise(SIGSTOP);
  return Verdict::kPass;
}

Verdict Decide(const char* kind) {
  Plan& p = plan;
  const bool any_change = std::strcmp(Load().call, "change") == 0 &&
                          std::strcmp(kind, "close") != 0;
  if (!any_change && std::strcmp(Load().call, kind) != 0) {
    return Verdict::kPass;
  }
  const long number = ++p.seen;
  long first = p.nth;
  if (p.short_write && std::strcmp(kind, "write") == 0) {
    if (number == first) return Verdict::kShort;
    ++first;
  }
  if (number < first) return Verdict::kPass;
  if (p.times != 0 && number >= first + p.times) return Verdict::kPass;
  return Verdict::kFail;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void Watch(int fd, const char* path, int flags) {
  if (fd < 0 || fd >= kMaxDescriptors) return;
  const bool filtered = Load().path != nullptr && path != nullptr;
  if (IsUnnamed(flags)) {
    watched[fd] = filtered && DirectoryCounts(path);
    watched_directory[fd] = false;
    return;
  }
  watched[fd] = filtered && std::strstr(path, Load().path) != nullptr;
  watched_directory[fd] = filtered && DirectoryCounts(path);
}

int Fail() {
  errno = Load().error;
  return -1;
}

bool Changes(int flags) {
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

// Directories opened for a search are not the files a test aims at.
bool OpenFails(const char* path, int flags) {
  // Reading changes nothing.
  if (std::strcmp(Load().call, "change") == 0 && !Changes(flags)) return false;
  if (IsUnnamed(flags)) {
    return DirectoryCounts(path) && Judge("open") == Verdict::kFail;
  }
  if ((flags & O_DIRECTORY) != 0) return false;
  return PathCounts(path) && Judge("open") == Verdict::kFail;
}

bool RenameFails(const char* from, const char* to) {
  return (PathCounts(from) || PathCounts(to)) &&
         Judge("rename") == Verdict::kFail;
}

mode_t ModeOf(int flags, va_list& args) {
  if ((flags & O_CREAT) == 0 && (flags & O_TMPFILE) != O_TMPFILE) return 0;
  return static_cast<mode_t>(va_arg(args, int));
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  if (OpenFails(path, flags)) return Fail();
  using Open = int (*)(const char*, int, ...);
  static const Open real = Next<Open>("open");
  const int fd = real(path, flags, mode);
  Watch(fd, path, flags);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  if (OpenFails(path, flags)) return Fail();
  using Open = int (*)(const char*, int, ...);
  static const Open real = Next<Open>("open64");
  const int fd = real(path, flags, mode);
  Watch(fd, path, flags);
  return fd;
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  if (OpenFails(path, flags)) return Fail();
  using OpenAt = int (*)(int, const char*, int, ...);
  static const OpenAt real = Next<OpenAt>("openat");
  const int fd = real(dir, path, flags, mode);
  Watch(fd, path, flags);
  return fd;
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  if (OpenFails(path, flags)) return Fail();
  using OpenAt = int (*)(int, const char*, int, ...);
  static const OpenAt real = Next<OpenAt>("openat64");
  const int fd = real(dir, path, flags, mode);
  Watch(fd, path, flags);
  return fd;
}

int creat(const char* path, mode_t mode) {
  return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write real = Next<Write>("write");
  if (DescriptorCounts(fd)) {
    switch (Judge("write")) {
      case Verdict::kFail:
        return Fail();
      case Verdict::kShort:
        return real(fd, buffer, size / 2);
      case Verdict::kPass:
        break;
    }
  }
  return real(fd, buffer, size);
}

int fsync(int fd) {
  if (DescriptorCounts(fd) && Judge("fsync") == Verdict::kFail) return Fail();
  using Sync = int (*)(int);
  static const Sync real = Next<Sync>("fsync");
  return real(fd);
}

int fdatasync(int fd) {
  if (DescriptorCounts(fd) && Judge("fsync") == Verdict::kFail) return Fail();
  using Sync = int (*)(int);
  static const Sync real = Next<Sync>("fdatasync");
  return real(fd);
}

int syncfs(int fd) {
  const bool counts =
      Load().path == nullptr || (fd >= 0 && fd < kMaxDescriptors &&
                                 (watched[fd] || watched_directory[fd]));
  if (counts && Judge("fsync") == Verdict::kFail) return Fail();
  using Sync = int (*)(int);
  static const Sync real = Next<Sync>("syncfs");
  return real(fd);
}

int close(int fd) {
  const bool counts = DescriptorCounts(fd);
  using Close = int (*)(int);
  static const Close real = Next<Close>("close");
  if (fd >= 0 && fd < kMaxDescriptors) {
    watched[fd] = false;
    watched_directory[fd] = false;
  }
  if (counts && Judge("close") == Verdict::kFail) {
    // As on Linux, the descriptor is gone even when close reports a failure.
    real(fd);
    return Fail();
  }
  return real(fd);
}

int rename(const char* from, const char* to) {
  if (RenameFails(from, to)) return Fail();
  using Rename = int (*)(const char*, const char*);
  static const Rename real = Next<Rename>("rename");
  return real(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  if (RenameFails(from, to)) return Fail();
  using RenameAt = int (*)(int, const char*, int, const char*);
  static const RenameAt real = Next<RenameAt>("renameat");
  return real(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to,
              unsigned int flags) {
  if (RenameFails(from, to)) return Fail();
  using RenameAt2 = int (*)(int, const char*, int, const char*, unsigned int);
  static const RenameAt2 real = Next<RenameAt2>("renameat2");
  return real(from_dir, from, to_dir, to, flags);
}

int link(const char* from, const char* to) {
  if (RenameFails(from, to)) return Fail();
  using Link = int (*)(const char*, const char*);
  static const Link real = Next<Link>("link");
  return real(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to,
           int flags) {
  if (RenameFails(from, to)) return Fail();
  using LinkAt = int (*)(int, const char*, int, const char*, int);
  static const LinkAt real = Next<LinkAt>("linkat");
  return real(from_dir, from, to_dir, to, flags);
}

int unlink(const char* path) {
  if (PathCounts(path) && Judge("unlink") == Verdict::kFail) return Fail();
  using Unlink = int (*)(const char*);
  static const Unlink real = Next<Unlink>("unlink");
  return real(path);
}

int flock(int fd, int operation) {
  if (DescriptorCounts(fd) && Judge("flock") == Verdict::kFail) return Fail();
  using Flock = int (*)(int, int);
  static const Flock real = Next<Flock>("flock");
  return real(fd, operation);
}

int ftruncate(int fd, off_t size) {
  if (DescriptorCounts(fd) && Judge("truncate") == Verdict::kFail) {
    return Fail();
  }
  using Truncate = int (*)(int, off_t);
  static const Truncate real = Next<Truncate>("ftruncate");
  return real(fd, size);
}

}  // extern "C"
