// SPDX-License-Identifier: MIT
// Command-line arguments of halvok-dict's commands: options by long and short
// name, values, positional arguments, and the usage errors they give.
#ifndef HALVOK5_DICT_ARGS_H_
#define HALVOK5_DICT_ARGS_H_

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace halvok5 {

// The program's name in messages.
constexpr char kDictProgram[] = "halvok-dict";

struct OptionSpec {
  const char* name;  // long name without "--"
  char short_name;   // 0: none
  bool value;        // takes a value
};

struct Parsed {
  std::map<std::string, std::string> values;
  std::vector<std::string> positional;
  bool help = false;
};

// Splits args by the specs (-h/--help sets help; "--" ends the options). On a
// bad argument writes a message naming command and returns false.
bool ParseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
               const char* command, Parsed* p, std::ostream& err);

// A count of at most nine decimal digits.
bool ParseCount(const std::string& s, size_t* out);

// Writes a usage error for command and returns the usage exit code.
int UsageError(const char* command, const std::string& msg, std::ostream& err);

}  // namespace halvok5

#endif  // HALVOK5_DICT_ARGS_H_
