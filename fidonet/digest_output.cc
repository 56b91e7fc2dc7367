#include "fidonet/digest_output.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "fidonet/message_body.h"
#include "support/header_text.h"

namespace toval::fidonet {
namespace {

using digest_layout::DigestRelease;

// Every line of a message ends in CR LF.
constexpr std::size_t kLineEndBytes = 2;

// "Digest: 3 releases in FILE_ANN (part 1 of 2)": the whole digest's count,
// the area (none without one) and, for a digest of several parts, which.
std::string ReportLine(const Settings& settings, const Message& head,
                       std::size_t releases, std::size_t part,
                       std::size_t parts) {
  std::string line = "Digest: " + std::to_string(releases) +
                     (releases == 1 ? " release" : " releases");
  std::string area;
  if (head.route != nullptr) {
    area = head.route->tag.str();
  } else if (settings.have_area) {
    // The area line is "AREA: TAG".
    const std::string area_line = settings.area_line.str();
    const std::size_t blank = area_line.find(' ');
    area = blank == std::string::npos ? area_line : area_line.substr(blank + 1);
  }
  if (!area.empty()) line += " in " + area;
  if (parts > 1) {
    line +=
        " (part " + std::to_string(part) + " of " + std::to_string(parts) + ")";
  }
  return line;
}

std::string SubjectOf(const Settings& settings, const Message& head,
                      const std::string& first_name, std::size_t releases,
                      std::size_t part) {
  const ReleaseFacts& first = head.release;
  header_text::SubjectFacts facts;
  facts.description = first.description;
  facts.first_file = first.first_file.empty()
                         ? std::string_view(first_name)
                         : std::string_view(first.first_file);
  facts.file_echo = first.file_echo;
  facts.count = releases;
  const std::string subject_template =
      settings.have_subject ? settings.subject_template.str()
                            : std::string(header_text::kDigestSubject);
  return header_text::PartSubject(
      header_text::ExpandSubject(subject_template, facts), part, first.utf8);
}

}  // namespace

std::size_t DigestRoom(const Message& head, std::size_t max_size) {
  Message bare = head;
  bare.body_lines.clear();
  bare.closing_lines.clear();
  // The serial's text has one width: any serial counts as the real one.
  const std::size_t control = MessageText(bare, 0).size() - JoinBody({}).size();
  const std::size_t area = head.area.size() + kLineEndBytes;
  const std::size_t fixed = area + control + kLineEndBytes;
  return max_size > fixed ? max_size - fixed : 0;
}

std::vector<DigestPart> ComposeDigest(const Settings& settings,
                                      const Message& head,
                                      const std::string& first_name,
                                      std::span<const DigestRelease> releases) {
  const std::size_t room =
      DigestRoom(head, static_cast<std::size_t>(settings.max_msg_size));
  digest_layout::DigestLayout layout =
      digest_layout::LayOutDigest(releases, room, kLineEndBytes);
  const std::size_t parts = layout.parts.size();
  std::vector<DigestPart> composed(parts);
  for (std::size_t p = 0; p < parts; ++p) {
    Message& message = composed[p].message;
    message = head;
    message.body_lines = std::move(layout.parts[p]);
    message.subject =
        Text(SubjectOf(settings, head, first_name, releases.size(), p + 1));
    message.report = ReportLine(settings, head, releases.size(), p + 1, parts);
  }
  for (std::size_t r = 0; r < layout.part_of.size(); ++r) {
    composed[layout.part_of[r]].releases.push_back(r);
  }
  return composed;
}

void DigestOutput::Add(const Message& message,
                       std::span<const MessageSource> sources) {
  auto area = std::find_if(areas_.begin(), areas_.end(), [&](const Area& a) {
    return a.head.route == message.route;
  });
  if (area == areas_.end()) {
    Area fresh;
    fresh.head = message;
    fresh.head.body_lines.clear();
    areas_.push_back(std::move(fresh));
    area = areas_.end() - 1;
  }
  area->releases.push_back({message.body_lines, message.release.bytes});
  for (const MessageSource& source : sources) {
    std::size_t announced = source.announced;
    if (announced == kLastAnnounced) {
      announced = state_.announced.empty() ? 0 : state_.announced.size() - 1;
    }
    area->sources.push_back(
        {source.entry_name.str(), source.path.str(), announced});
  }
}

void DigestOutput::WriteArea(Area& area) {
  const std::string first_name =
      area.sources.empty() ? std::string() : area.sources.front().entry_name;
  std::vector<DigestPart> parts =
      ComposeDigest(state_.settings, area.head, first_name, area.releases);
  area.releases = {};
  for (DigestPart& part : parts) {
    std::vector<MessageSource> sources;
    for (const std::size_t r : part.releases) {
      if (r >= area.sources.size()) continue;
      const Source& source = area.sources[r];
      sources.push_back(
          {Text(source.entry_name), Text(source.path), source.announced});
    }
    inner_->Add(part.message, sources);
    part.message = {};
  }
}

void DigestOutput::Finish() {
  for (Area& area : areas_) WriteArea(area);
  areas_.clear();
  inner_->Finish();
}

}  // namespace toval::fidonet
