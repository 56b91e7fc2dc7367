// Writing through the run's one 4096-byte output buffer.
#pragma once

#include <string_view>

#include "core/run_state.h"
#include "fidonet/unseen_file.h"
#include "platform/file.h"

namespace toval::fidonet {

// Creates the file (CreateNew when `exclusive`) and attaches the buffer.
// Gives 0 or the DOS error number.
int OpenOutput(OutputFile& out, std::string_view path, bool exclusive);

// Creates an unseen file in the output directory (see UnseenFile). A run
// that holds the directory's lock and must write under a temporary name
// first removes the temporary names killed runs left. Gives 0 or the DOS
// error number.
int CreateUnseenOutput(RunState& state, UnseenFile& unseen);

// Attaches the buffer to the open `file`, empty and at its start.
void AttachOutput(OutputFile& out, const platform::File& file);

// Adds bytes to the buffer, writing the buffer out whenever it is full.
// A failed write ends the run with IoFailure at `place`.
void BufferedWrite(OutputFile& out, std::string_view bytes, const char* place);

// Writes out what the buffer holds. IoFailure at `place` on failure.
void FlushOutput(OutputFile& out, const char* place);

// Writes out what the buffer still holds, then closes the file. IoFailure
// at `place` on failure.
void CloseOutput(OutputFile& out, const char* place);

// Marks the bytes handed over so far as the end of a whole message.
void CommitMessage(OutputFile& out);

// After an early end: leaves the file holding exactly its whole messages
// (writing out the buffered ones, cutting off a partial one), still open.
// Errors are ignored; a file that is not open is left alone.
void CutToWholeMessages(OutputFile& out);

// CutToWholeMessages, then closes the file.
void KeepWholeMessages(OutputFile& out);

}  // namespace toval::fidonet
