// SPDX-License-Identifier: MIT
#include "dict_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tool_test_util.h"

namespace halvok5 {
namespace {

using namespace tooltest;

mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 0777;
}

TEST(DictWriter, NewFileFollowsTheUmaskAndAReplacementKeepsTheOldMode) {
  TempDir dir;
  const std::string path = dir.File("d.dat");
  std::string error;
  const mode_t saved = ::umask(027);
  EXPECT_TRUE(WriteFileAtomically(path, "one", &error)) << error;
  ::umask(saved);
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(ReadFile(path), "one");

  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  EXPECT_TRUE(WriteFileAtomically(path, "two", &error)) << error;
  EXPECT_EQ(ModeOf(path), 0604u);
  EXPECT_EQ(ReadFile(path), "two");
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"d.dat"});  // no temporary file left
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st;
}

// A rebuild run as root over a file of another owner and group (a live
// dictionary root:www-data 0640, say) must leave both as they were.
TEST(DictWriter, AReplacementKeepsTheOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the old file another owner";
  TempDir dir;
  const std::string path = dir.File("live.dat");
  WriteFile(path, "old");
  ASSERT_EQ(::chown(path.c_str(), 1234, 4321), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, "new", &error)) << error;
  const struct stat st = StatOf(path);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 4321u);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadFile(path), "new");
}

// A process that may not give the new file the old one's owner refuses and
// leaves the old file in place (run in a child that drops to another user).
TEST(DictWriter, AnOwnerThatCannotBeKeptLeavesTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string path = dir.File("live.dat");
  WriteFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    std::string error;
    const bool ok = WriteFileAtomically(path, "new", &error);
    ::_exit(ok ? 1 : error.find("owner and group") != std::string::npos ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written anyway; 2: another message; 3: setuid failed";
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(StatOf(path).st_uid, 0u);
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"live.dat"});
}

// num is two bytes: a table of more entries stores 65535, the most a lookup
// can search, and keeps every entry in the file.
TEST(DictWriter, TableSizeIsClampedTo65535) {
  struct Case {
    size_t pairs;
    uint32_t num;
  };
  for (const Case& c : std::vector<Case>{{2, 2}, {65535, 65535}, {65536, 65535}, {65537, 65535}}) {
    SCOPED_TRACE(c.pairs);
    DictModel model;
    DictFirst first;
    first.first = 0xD6D0;  // zhong, middle
    first.pairs.resize(c.pairs);
    for (size_t j = 0; j < c.pairs; ++j) first.pairs[j].second = static_cast<uint16_t>(0x8001 + j);
    model.firsts.push_back(first);
    const std::string bytes = SerializeDictionary(model);
    ASSERT_EQ(bytes.size(), 11 + 8 + 9 * c.pairs + 0);
    const uint32_t num = static_cast<uint8_t>(bytes[17]) << 8 | static_cast<uint8_t>(bytes[18]);
    EXPECT_EQ(num, c.num);
  }
}

TEST(DictWriter, FailureLeavesNothingBehind) {
  TempDir dir;
  std::string error;
  // The target is a directory: the rename fails after the data was written.
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
  EXPECT_FALSE(WriteFileAtomically(dir.File("sub"), "bytes", &error));
  EXPECT_NE(error.find("sub"), std::string::npos);
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"sub"});
  ::rmdir(dir.File("sub").c_str());
  EXPECT_FALSE(WriteFileAtomically(dir.File("missing/d.dat"), "bytes", &error));
  EXPECT_NE(error.find("temporary"), std::string::npos);
}

}  // namespace
}  // namespace halvok5
