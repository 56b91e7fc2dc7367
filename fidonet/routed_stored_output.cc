#include "fidonet/routed_stored_output.h"

#include <cstddef>

#include "fidonet/stored_message.h"

namespace toval::fidonet {

void RoutedStoredOutput::Add(const Message& message,
                             const MessageSource& source) {
  const std::vector<Route>& routes = state_.settings.routes;
  for (std::size_t i = 0; message.route != nullptr && i < routes.size(); ++i) {
    if (&routes[i] == message.route) {
      WriteStoredMessage(state_, writer_, routes[i].dir, routes_[i], message,
                         source.entry_name);
      return;
    }
  }
  WriteStoredMessage(state_, writer_, message, source.entry_name);
}

void RoutedStoredOutput::PublishAll() {
  PublishStoredMessages(state_, writer_);
  const std::vector<Route>& routes = state_.settings.routes;
  for (std::size_t i = 0; i < routes.size(); ++i) {
    PublishStoredMessages(state_, writer_, routes[i].dir, routes_[i]);
  }
}

void RoutedStoredOutput::Finish() { PublishAll(); }

// The waiting messages are whole: they take their names as at the end.
void RoutedStoredOutput::SaveOnEarlyEnd() { PublishAll(); }

void RoutedStoredOutput::Discard() noexcept {
  DiscardStoredMessages(writer_);
  for (StoredDirectory& directory : routes_) DiscardStoredMessages(directory);
}

}  // namespace toval::fidonet
