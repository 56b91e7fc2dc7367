#include "fidonet/stored_output.h"

#include "fidonet/stored_message.h"

namespace toval::fidonet {

void StoredOutput::Add(const Message& message,
                       std::span<const MessageSource> sources) {
  WriteStoredMessage(state_, writer_, message, sources);
}

void StoredOutput::Finish() { PublishStoredMessages(state_, writer_); }

// The waiting messages are whole: they take their names as at the end.
void StoredOutput::SaveOnEarlyEnd() { PublishStoredMessages(state_, writer_); }

void StoredOutput::Discard() noexcept { DiscardStoredMessages(writer_); }

}  // namespace toval::fidonet
