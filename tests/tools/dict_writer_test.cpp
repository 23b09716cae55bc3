// SPDX-License-Identifier: MIT
#include "dict_writer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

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
