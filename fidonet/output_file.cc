#include "fidonet/output_file.h"

#include <tuple>

#include "core/run_end.h"
#include "platform/dos_error.h"

namespace toval::fidonet {
namespace {

// Hands the whole buffer to the file; gives 0 or the DOS error number.
int WriteBuffer(OutputFile& out) {
  if (out.used == 0) return platform::kOk;
  const int error = platform::WriteFile(out.file, out.buffer.data(), out.used);
  if (error != platform::kOk) return error;
  out.written += static_cast<std::int64_t>(out.used);
  out.used = 0;
  out.flushed_committed = out.committed;
  return platform::kOk;
}

void RequireOpen(const OutputFile& out, int error, const char* place) {
  if (!out.file.is_open()) throw IoFailure{error, place};
}

}  // namespace

void AttachOutput(OutputFile& out, const platform::File& file) {
  out.used = 0;
  out.written = 0;
  out.committed = 0;
  out.flushed_committed = 0;
  out.file = file;
}

void BufferedWrite(OutputFile& out, std::string_view bytes, const char* place) {
  RequireOpen(out, platform::kFileNotOpenForOutput, place);
  while (!bytes.empty()) {
    const std::size_t room = out.buffer.size() - out.used;
    const std::size_t take = bytes.size() < room ? bytes.size() : room;
    bytes.copy(out.buffer.data() + out.used, take);
    out.used += take;
    bytes.remove_prefix(take);
    if (out.used == out.buffer.size()) CheckIo(WriteBuffer(out), place);
  }
}

void FlushOutput(OutputFile& out, const char* place) {
  RequireOpen(out, platform::kFileNotOpen, place);
  CheckIo(WriteBuffer(out), place);
}

void CommitMessage(OutputFile& out) {
  out.committed = out.written + static_cast<std::int64_t>(out.used);
  if (out.used == 0) out.flushed_committed = out.committed;
}

void CutToWholeMessages(OutputFile& out) {
  if (!out.file.is_open()) return;
  std::int64_t keep = out.flushed_committed;
  std::int64_t size = -1;
  // A failed write may have left a first part of the buffer in the file (a
  // write cut short): only this run writes the file, so what it holds is
  // what was handed over, and the buffered whole messages are completed
  // from where it ends.
  if (platform::FileSize(out.file, size) == platform::kOk &&
      size >= out.written &&
      size <= out.written + static_cast<std::int64_t>(out.used) &&
      out.committed >= out.written) {
    if (size >= out.committed) {
      keep = out.committed;
    } else {
      const auto from = static_cast<std::size_t>(size - out.written);
      const auto rest = static_cast<std::size_t>(out.committed - size);
      if (platform::WriteFile(out.file, out.buffer.data() + from, rest) ==
          platform::kOk) {
        keep = out.committed;
      }
    }
  }
  if (platform::FileSize(out.file, size) != platform::kOk || size != keep) {
    // Best effort: a failed write is what is reported.
    std::ignore = platform::TruncateFile(out.file, keep);
  }
  out.written = keep;
  out.used = 0;
}

}  // namespace toval::fidonet
