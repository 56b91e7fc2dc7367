// Making what the run wrote survive a power loss.
#pragma once

#include <string>
#include <vector>

namespace toval::run_storage {

// Makes durable the files and directory entries the run changed, its
// `written_paths` (the names it gave, a log it created, the serial
// record), and the data of its `appended_paths` (a log that stood before
// the run), whose directories' entries it left alone. Gives 0 or the DOS
// error number; a run that changed nothing has nothing to sync.
int SyncChanged(const std::vector<std::string>& written_paths,
                const std::vector<std::string>& appended_paths);

// The run's last step before it reports success: IoFailure at "FinishRun"
// when what it changed cannot be made durable.
void FinishRun(const std::vector<std::string>& written_paths,
               const std::vector<std::string>& appended_paths);

}  // namespace toval::run_storage
