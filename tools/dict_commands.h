// SPDX-License-Identifier: MIT
// The subcommands of halvok-dict: build, dump, check and info.
//
// Each takes its arguments without the program and subcommand names, writes
// its report to out and its messages to err, and returns the exit status:
// 0 success (for check: a sound file), 1 failure (check: problems found),
// 2 bad usage or an unreadable dictionary.
#ifndef HALVOK5_DICT_COMMANDS_H_
#define HALVOK5_DICT_COMMANDS_H_

#include <ostream>
#include <string>
#include <vector>

namespace halvok5 {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int RunBuild(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The whole command line: argv[1] names the subcommand.
int RunDictTool(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace halvok5

#endif  // HALVOK5_DICT_COMMANDS_H_
