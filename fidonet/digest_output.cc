#include "fidonet/digest_output.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <utility>

#include "fidonet/header_fields.h"
#include "fidonet/kludges.h"
#include "fidonet/message_body.h"
#include "support/cp437.h"
#include "support/header_text.h"

namespace toval::fidonet {
namespace {

using digest_layout::DigestRelease;

// Every line of a message ends in CR LF.
constexpr std::size_t kLineEndBytes = 2;
// The size of a store of kept releases' texts: about a hundred releases.
constexpr std::size_t kChunkBytes = 64 * 1024;
// The lines of an area's first release that the others' refer to.
constexpr std::size_t kLeastCommonLine = 16;
constexpr std::size_t kMostCommon = 32;

// A kept line begins with a count: 7 bits a byte, the last byte's high bit
// clear.
void PutCount(std::string& text, std::size_t count) {
  while (count >= 0x80) {
    text.push_back(static_cast<char>(0x80 | (count & 0x7F)));
    count >>= 7;
  }
  text.push_back(static_cast<char>(count));
}

std::size_t TakeCount(std::string_view& text) {
  std::size_t count = 0;
  for (int shift = 0; !text.empty(); shift += 7) {
    const auto byte = static_cast<unsigned char>(text.front());
    text.remove_prefix(1);
    count |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return count;
}

// "Digest: 3 releases in FILE_ANN (part 1 of 2)": the whole digest's count,
// the area as its area line names it (none without one) and, for a digest
// of several parts, which.
std::string ReportLine(const Message& head, std::size_t releases,
                       std::size_t part, std::size_t parts) {
  std::string line = "Digest: " + std::to_string(releases) +
                     (releases == 1 ? " release" : " releases");
  constexpr std::string_view kAreaPrefix = "AREA: ";
  std::string area = AreaLineText(head);
  if (area.starts_with(kAreaPrefix)) area.erase(0, kAreaPrefix.size());
  if (!area.empty()) line += " in " + area;
  if (parts > 1) {
    line +=
        " (part " + std::to_string(part) + " of " + std::to_string(parts) + ")";
  }
  return line;
}

// The text in the digest's character set: a code page 437 text of a UTF-8
// digest in UTF-8, any other as it is.
std::string InCharset(std::string_view text, bool text_utf8, bool digest_utf8) {
  if (!digest_utf8 || text_utf8) return std::string(text);
  return cp437::ToUtf8(text);
}

// The subject as the first release's own message would make it from the
// template (%D cut as there), %N the whole digest's count, in the digest's
// character set; then the part's number.
std::string SubjectOf(const Settings& settings, const Message& head,
                      const std::string& first_name, std::size_t releases,
                      std::size_t part, bool utf8) {
  const ReleaseFacts& first = head.release;
  const std::string description =
      InCharset(first.description, first.utf8, utf8);
  const std::string first_file =
      InCharset(first.first_file.empty() ? first_name : first.first_file,
                first.utf8, utf8);
  const std::string file_echo = InCharset(first.file_echo, first.utf8, utf8);
  header_text::SubjectFacts facts;
  facts.description = description;
  facts.first_file = first_file;
  facts.file_echo = file_echo;
  facts.count = releases;
  const ShortText<71> subject =
      ShapedSubject(settings, facts, utf8, header_text::kDigestSubject);
  return header_text::PartSubject(subject.view(), part, utf8);
}

// The header of every part: the first release's message's, in the
// digest's character set (its CHRS line, and From and To cut as a UTF-8
// message cuts them).
Message HeadInCharset(const Settings& settings, const Message& head,
                      bool utf8) {
  Message shaped = head;
  if (!utf8 || head.release.utf8) return shaped;
  shaped.from = ShapedFrom(settings, true);
  shaped.to = ShapedTo(settings, true);
  for (ControlLine& line : shaped.control_lines) {
    if (line.name == kCharsetLine) line.value = CharsetValue(true);
  }
  return shaped;
}

// `release_at` in a UTF-8 digest: a code page 437 release's lines in
// UTF-8, kept in `converted` until the next call.
digest_layout::ReleaseAt InUtf8(const digest_layout::ReleaseAt& release_at,
                                std::deque<std::string>& converted) {
  return [&release_at, &converted](std::size_t r) {
    digest_layout::ReleaseView view = release_at(r);
    if (view.utf8) return view;
    converted.clear();
    for (std::string_view& line : view.lines) {
      if (!cp437::HasHighByte(line)) continue;
      // A deque keeps its strings where they are as it grows.
      converted.push_back(cp437::ToUtf8(line));
      line = converted.back();
    }
    view.utf8 = true;
    return view;
  };
}

}  // namespace

std::size_t DigestRoom(const Message& head, std::size_t max_size) {
  Message bare = head;
  bare.body_lines.clear();
  bare.closing_lines.clear();
  // The serial's text has one width: any serial counts as the real one.
  const std::size_t control = MessageText(bare, 0).size() - JoinBody({}).size();
  const std::size_t area = AreaLineText(head).size() + kLineEndBytes;
  const std::size_t fixed = area + control + kLineEndBytes;
  return max_size > fixed ? max_size - fixed : 0;
}

void ComposeDigestParts(const Settings& settings, const Message& first_head,
                        const std::string& first_name, std::size_t releases,
                        bool utf8,
                        const digest_layout::ReleaseAt& given_release_at,
                        const std::function<void(DigestPart&)>& part_done) {
  const Message head = HeadInCharset(settings, first_head, utf8);
  std::deque<std::string> converted;
  const digest_layout::ReleaseAt release_at =
      utf8 ? InUtf8(given_release_at, converted) : given_release_at;
  const std::size_t room =
      DigestRoom(head, static_cast<std::size_t>(settings.max_msg_size));
  // A first pass counts the parts (each part's report names their number)
  // and finds where each release begins; the second makes the parts.
  std::size_t parts = 0;
  const std::vector<std::size_t> part_of = digest_layout::StreamDigest(
      releases, release_at, room, kLineEndBytes,
      [&](std::size_t part, std::string_view) { parts = part + 1; });
  DigestPart current;
  std::size_t current_index = 0;
  std::size_t next_release = 0;
  const auto finish_part = [&] {
    Message& message = current.message;
    const std::size_t number = current_index + 1;
    message.subject =
        Text(SubjectOf(settings, head, first_name, releases, number, utf8));
    message.report = ReportLine(head, releases, number, parts);
    while (next_release < part_of.size() &&
           part_of[next_release] == current_index) {
      current.releases.push_back(next_release++);
    }
    part_done(current);
  };
  const auto start_part = [&](std::size_t index) {
    current = {};
    current.message = head;
    current_index = index;
  };
  if (parts == 0) return;
  start_part(0);
  digest_layout::StreamDigest(releases, release_at, room, kLineEndBytes,
                              [&](std::size_t part, std::string_view line) {
                                if (part != current_index) {
                                  finish_part();
                                  start_part(part);
                                }
                                current.message.body_lines.emplace_back(line);
                              });
  finish_part();
}

std::vector<DigestPart> ComposeDigest(const Settings& settings,
                                      const Message& head,
                                      const std::string& first_name,
                                      std::span<const DigestRelease> releases) {
  std::vector<DigestPart> parts;
  const bool utf8 =
      std::any_of(releases.begin(), releases.end(),
                  [](const DigestRelease& release) { return release.utf8; });
  ComposeDigestParts(
      settings, head, first_name, releases.size(), utf8,
      [&](std::size_t r) {
        digest_layout::ReleaseView view;
        view.lines.assign(releases[r].lines.begin(), releases[r].lines.end());
        view.bytes = releases[r].bytes;
        view.utf8 = releases[r].utf8;
        return view;
      },
      [&](DigestPart& part) { parts.push_back(std::move(part)); });
  return parts;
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
  for (const MessageSource& source : sources) Keep(*area, message, source);
}

void DigestOutput::Keep(Area& area, const Message& message,
                        const MessageSource& source) {
  // The first release's longer lines are what every release of the area
  // repeats (the table's title, heading and rules): kept once.
  if (area.releases.empty()) {
    for (const std::string& line : message.body_lines) {
      if (line.size() >= kLeastCommonLine && area.common.size() < kMostCommon) {
        area.common.push_back(line);
      }
    }
  }
  std::string text;
  for (const std::string& line : message.body_lines) {
    const auto common = std::find(area.common.begin(), area.common.end(), line);
    if (common != area.common.end()) {
      PutCount(text,
               static_cast<std::size_t>(common - area.common.begin()) * 2 + 1);
    } else {
      PutCount(text, line.size() * 2);
      text.append(line);
    }
  }
  const std::string_view name = source.entry_name.view();
  const std::string_view path = source.path.view();
  const std::size_t size = text.size() + name.size() + path.size();
  if (area.chunks.empty() ||
      area.chunks.back().capacity() - area.chunks.back().size() < size) {
    area.chunks.emplace_back();
    area.chunks.back().reserve(std::max(size, kChunkBytes));
  }
  std::string& chunk = area.chunks.back();
  Kept kept;
  kept.chunk = static_cast<std::uint32_t>(area.chunks.size() - 1);
  kept.offset = static_cast<std::uint32_t>(chunk.size());
  kept.text_size = static_cast<std::uint32_t>(text.size());
  kept.name_size = static_cast<std::uint16_t>(name.size());
  kept.path_size = static_cast<std::uint16_t>(path.size());
  kept.bytes = message.release.bytes;
  kept.utf8 = message.release.utf8;
  area.utf8 = area.utf8 || kept.utf8;
  kept.announced = source.announced;
  if (kept.announced == kLastAnnounced) {
    kept.announced = state_.announced.empty() ? 0 : state_.announced.size() - 1;
  }
  chunk.append(text);
  chunk.append(name);
  chunk.append(path);
  area.releases.push_back(kept);
}

void DigestOutput::WriteArea(Area& area) {
  const auto kept_text = [&](const Kept& kept) {
    return std::string_view(area.chunks[kept.chunk]).substr(kept.offset);
  };
  const auto release_at = [&](std::size_t r) {
    const Kept& kept = area.releases[r];
    digest_layout::ReleaseView view;
    view.bytes = kept.bytes;
    view.utf8 = kept.utf8;
    std::string_view text = kept_text(kept).substr(0, kept.text_size);
    while (!text.empty()) {
      const std::size_t code = TakeCount(text);
      if (code % 2 == 1) {
        view.lines.emplace_back(area.common[code / 2]);
      } else {
        view.lines.push_back(text.substr(0, code / 2));
        text.remove_prefix(code / 2);
      }
    }
    return view;
  };
  std::string first_name;
  if (!area.releases.empty()) {
    const Kept& first = area.releases.front();
    first_name = kept_text(first).substr(first.text_size, first.name_size);
  }
  ComposeDigestParts(
      state_.settings, area.head, first_name, area.releases.size(), area.utf8,
      release_at, [&](DigestPart& part) {
        std::vector<MessageSource> sources;
        for (const std::size_t r : part.releases) {
          const Kept& kept = area.releases[r];
          const std::string_view names = kept_text(kept).substr(kept.text_size);
          sources.push_back({Text(names.substr(0, kept.name_size)),
                             Text(names.substr(kept.name_size, kept.path_size)),
                             kept.announced});
        }
        inner_->Add(part.message, sources);
      });
  area = {};
}

void DigestOutput::Finish() {
  for (Area& area : areas_) WriteArea(area);
  areas_.clear();
  inner_->Finish();
}

}  // namespace toval::fidonet
