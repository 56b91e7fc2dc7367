/*
 * Gives tests a private directory on the real disk, and a run state whose log and output paths
 * point into it. The directory exists from constructor to destructor, so a state set up by
 * StartWriterRun must not be used for writing after its ScratchDir is gone.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "run/driver.h"
#include "support/short_text.h"

namespace fs = std::filesystem;

namespace toval::testing {

ScratchDir::ScratchDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    // At most six digits follow "TV", which keeps to eight characters: a draw of 1234567 gives
    // TV234567.
    name << "TV" << (random() % 1000000);
    fs::path candidate = fs::temp_directory_path() / name.str();
    std::error_code error;
    // False without an error also means the name is taken, so an existing directory is never
    // adopted; the next draw is tried.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch directory");
}

ScratchDir::~ScratchDir() {
  std::error_code error;
  // Restore write permission first so read-only test files go too.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    // A directory is visited before the increment descends into it, so a locked one is opened up
    // in time.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add,
                    error);
  }
  fs::remove_all(path_, error);
}

std::string ScratchDir::Join(const std::string& name) const {
  return path_ + "/" + name;
}

std::string ScratchDir::WriteFile(const std::string& name,
                                  const std::string& bytes) const {
  std::string full = Join(name);
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::string ScratchDir::ReadFile(const std::string& name) const {
  std::ifstream in(Join(name), std::ios::binary);
  std::ostringstream content;
  // An empty file sets only the stream's failbit; the result is still "".
  content << in.rdbuf();
  return content.str();
}

std::string ScratchDir::MakeDir(const std::string& name) const {
  std::string full = Join(name);
  fs::create_directories(full);
  return full;
}

bool ScratchDir::Exists(const std::string& name) const {
  std::error_code error;
  // The link itself is examined, so a dangling symlink counts as existing.
  return fs::exists(fs::symlink_status(Join(name), error));
}

void StartWriterRun(RunState& state, const ScratchDir& dir) {
  ::testing::internal::CaptureStdout();
  driver::StartUp(state);
  ::testing::internal::GetCapturedStdout();
  Settings& s = state.settings;
  s.log_file = Text(dir.Join("TOVAL.LOG"));
  // OUT is created on disk here, while the log is only named.
  s.output_dir = Text(dir.MakeDir("OUT"));
  s.have_origin = true;
  s.net = 170;
  s.node = 1;
  s.next_net = 171;
  s.next_node = 2;
}

}  // namespace toval::testing
