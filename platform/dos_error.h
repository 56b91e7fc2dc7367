// DOS error numbers, the exit codes of run-time input/output failures.
#pragma once

#include <string>

namespace toval::platform {

inline constexpr int kOk = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskReadError = 100;
inline constexpr int kDiskWriteError = 101;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kFileNotOpenForOutput = 105;
// Not a DOS number and never an exit code: the system offers no such
// service, and the caller takes another way.
inline constexpr int kUnsupported = -1;
// Not a DOS number and never an exit code: the entry is a link, a
// directory, a device, a FIFO or a socket, where only a regular file is
// read.
inline constexpr int kNotRegularFile = -2;

// Which kind of operation failed; a failed read maps to 100 and a failed
// write, flush or close to 101 where the native error has no closer number.
enum class Operation { kOpen, kRead, kWrite };

// The DOS number for a native error code of this system. Keeps the code
// for LastErrorText.
int DosErrorFromNative(int native_error, Operation operation);

// The system's own words for the last native error that DosErrorFromNative
// turned into a DOS number ("Permission denied", "No space left on
// device"); empty before the first. Asked right after a failure, it tells
// why that failure happened, which the DOS number alone does not.
std::string LastErrorText();

// The DOS number that the last native error LastErrorText tells of was
// turned into; 0 before the first.
int LastNotedDosError();

// LastErrorText when that native error gave `dos_error`, else the DOS
// meaning of the number ("access denied"); empty for 0. Never the words of
// an older failure than the one that gave `dos_error`, as far as can be
// told.
std::string ErrorTextFor(int dos_error);

}  // namespace toval::platform
