// Writing through the run's one 4096-byte output buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file.h"

namespace toval::fidonet {

inline constexpr std::size_t kBufferSize = 4096;

// A file written through the run's one 4096-byte output buffer.
struct OutputFile {
  platform::File file;
  std::array<char, kBufferSize> buffer{};
  std::size_t used = 0;
  // Bytes of the file known to end on a whole message: what a failure cuts
  // the file back to.
  std::int64_t committed = 0;
  std::int64_t written = 0;  // bytes handed to the file so far
  // `committed` as it stood when the file last took the whole buffer: the
  // end of a whole message known to be in the file.
  std::int64_t flushed_committed = 0;
};

// Attaches the buffer to the open `file`, empty and at its start.
void AttachOutput(OutputFile& out, const platform::File& file);

// Adds bytes to the buffer, writing the buffer out whenever it is full.
// A failed write ends the run with IoFailure at `place`.
void BufferedWrite(OutputFile& out, std::string_view bytes, const char* place);

// Writes out what the buffer holds. IoFailure at `place` on failure.
void FlushOutput(OutputFile& out, const char* place);

// Marks the bytes handed over so far as the end of a whole message.
void CommitMessage(OutputFile& out);

// After an early end: leaves the file holding exactly its whole messages
// (writing out the buffered ones, cutting off a partial one), still open.
// Errors are ignored; a file that is not open is left alone.
void CutToWholeMessages(OutputFile& out);

}  // namespace toval::fidonet
