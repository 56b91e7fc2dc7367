/*
 * Tests FullPath and DosPathVariable against the real current directory and PATH. Both belong to
 * the whole process, so InDirectory and PathVariable change them for one scope and put them back
 * in their destructors. Tests running at the same time in this process would disturb each other.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "test_support.h"

namespace toval::platform {
namespace {

using testing::ScratchDir;

// Works in `directory` for the test's time and goes back afterwards.
class InDirectory {
 public:
  // The old directory is saved before the change. A failed change is only recorded, so the test
  // must ask ok() before relying on relative paths.
  explicit InDirectory(const std::string& directory) {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) != nullptr) saved_ = buffer;
    ok_ = chdir(directory.c_str()) == 0;
  }
  ~InDirectory() {
    // Going on in the wrong directory would mislead later tests, so a failed return ends the
    // program.
    if (!saved_.empty() && chdir(saved_.c_str()) != 0) std::abort();
  }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

TEST(EnvironmentPosixTest, FullPath) {
  ScratchDir dir;
  const std::string sub = dir.MakeDir("fido/in");
  // Declared after dir and so destroyed first: the process has left the directory when dir's
  // destructor runs.
  InDirectory here(sub);
  ASSERT_TRUE(here.ok());
  const std::string base = Upper(dir.path());  // the scratch path as raised
  const struct {
    std::string path;
    std::string full;
  } cases[] = {
      {"toval.cfg", base + "/FIDO/IN/TOVAL.CFG"},
      {"TOVAL.CFG", base + "/FIDO/IN/TOVAL.CFG"},
      {"..\\toval.cfg", base + "/FIDO/TOVAL.CFG"},
      {"./a/../b/./c.cfg", base + "/FIDO/IN/B/C.CFG"},
      {"sub\\\\deeper//x", base + "/FIDO/IN/SUB/DEEPER/X"},
      {"/srv/fido/toval.cfg", "/SRV/FIDO/TOVAL.CFG"},
      {"\\srv\\fido\\Toval.Cfg", "/SRV/FIDO/TOVAL.CFG"},
      {"//srv///x", "/SRV/X"},
      {"/../../x", "/X"},  // ".." stops at the root
      {"/", "/"},
      {"/srv/..", "/"},
      {"/srv/fido/", "/SRV/FIDO/"},  // a trailing separator stays
      {"/a/b/.", "/A/B"},
      {".", base + "/FIDO/IN"},
      {"/\xe4x\xc4.cfg", "/\xe4X\xc4.CFG"},  // only a-z are raised
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FullPath(c.path), c.full) << c.path;
  }
}

// Sets PATH for the test's time.
class PathVariable {
 public:
  explicit PathVariable(const char* value) {
    // Copied at once, because setenv or unsetenv may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("PATH")) saved_ = old;
    if (value != nullptr) {
      setenv("PATH", value, 1);
    } else {
      unsetenv("PATH");
    }
  }
  ~PathVariable() {
    if (saved_) {
      setenv("PATH", saved_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }

 private:
  // Empty when PATH was not set, which differs from a PATH set to "": the destructor removes the
  // variable in the first case and restores "" in the second.
  std::optional<std::string> saved_;
};

TEST(EnvironmentPosixTest, PathInDosForm) {
  {
    // The empty entry between the two colons must survive as ";;".
    PathVariable path("/usr/local/bin:/usr/bin::/srv/fido");
    EXPECT_EQ(DosPathVariable(), "/usr/local/bin;/usr/bin;;/srv/fido");
  }
  {
    // 250 characters and ":/bin" make exactly 255, so ":/x" is cut off.
    const std::string long_path = std::string(250, 'a') + ":/bin:/x";
    PathVariable path(long_path.c_str());
    EXPECT_EQ(DosPathVariable(), std::string(250, 'a') + ";/bin");
  }
  {
    PathVariable path("");
    EXPECT_EQ(DosPathVariable(), "");
  }
  {
    PathVariable path(nullptr);
    EXPECT_EQ(DosPathVariable(), "");
  }
}

}  // namespace
}  // namespace toval::platform
