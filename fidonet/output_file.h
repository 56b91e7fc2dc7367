// Writing through the run's one 4096-byte output buffer.
#pragma once

#include <string_view>

#include "run/run_state.h"

namespace toval::fidonet {

// Creates the file (CreateNew when `exclusive`) and attaches the buffer.
// Gives 0 or the DOS error number.
int OpenOutput(OutputFile& out, std::string_view path, bool exclusive);

// Adds bytes to the buffer, writing the buffer out whenever it is full.
// A failed write ends the run with IoFailure at `place`.
void BufferedWrite(OutputFile& out, std::string_view bytes, const char* place);

// Writes out what the buffer holds. IoFailure at `place` on failure.
void FlushOutput(OutputFile& out, const char* place);

// Closes the file. IoFailure at `place` on failure.
void CloseOutput(OutputFile& out, const char* place);

}  // namespace toval::fidonet
