// SPDX-License-Identifier: MIT
#include "dict_args.h"

#include "dict_commands.h"

namespace halvok5 {

// Sorts a command's arguments, in one pass from left to right, into option values, positional
// arguments and the help flag. Values are stored under the long name whichever spelling was used,
// so commands test for an option with count(). The first error ends the pass, and what was parsed
// before it stays in *p. ParseCount and UsageError serve the checks a command makes afterwards,
// with messages of the same form.
bool ParseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
               const char* command, Parsed* p, std::ostream& err) {
  auto fail = [&](const std::string& msg) {
    err << kDictProgram << " " << command << ": " << msg << "\n"
        << "Try '" << kDictProgram << " " << command << " --help'.\n";
    return false;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      for (++i; i < args.size(); ++i) p->positional.push_back(args[i]);
      break;
    }
    if (a == "-h" || a == "--help") {
      // Parsing goes on, so a bad option after --help is still an error.
      p->help = true;
      continue;
    }
    // A lone "-" is positional, which lets build take it as standard input.
    if (a.size() < 2 || a[0] != '-') {
      p->positional.push_back(a);
      continue;
    }
    const OptionSpec* spec = nullptr;
    std::string value;
    bool has_value = false;
    if (a[1] == '-') {
      std::string name = a.substr(2);
      // Only the first '=' splits: "--output=a=b" gives the value "a=b". "--output=" gives an
      // empty value that still counts as given, so the next argument is not consumed.
      size_t eq = name.find('=');
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        has_value = true;
      }
      for (const OptionSpec& s : specs)
        if (name == s.name) spec = &s;
    } else {
      for (const OptionSpec& s : specs)
        if (s.short_name && a[1] == s.short_name) spec = &s;
      // "-oFILE" carries its value in the same argument. A flag followed by more letters, such as
      // "-qx", is reported as unknown, so short flags cannot be joined.
      if (spec && a.size() > 2) {
        if (!spec->value) spec = nullptr;
        value = a.substr(2);
        has_value = true;
      }
    }
    if (!spec) return fail("unknown option '" + a + "'");
    if (spec->value && !has_value) {
      if (i + 1 >= args.size()) return fail("option '" + a + "' needs a value");
      // The next argument is taken whatever it looks like: "-o -q" names a file "-q".
      value = args[++i];
    } else if (!spec->value && has_value) {
      return fail("option '--" + std::string(spec->name) + "' takes no value");
    }
    // A repeated flag changes nothing, while a second value would silently replace the first.
    if (p->values.count(spec->name) && spec->value)
      return fail("option '--" + std::string(spec->name) + "' given twice");
    p->values[spec->name] = value;
  }
  return true;
}

bool ParseCount(const std::string& s, size_t* out) {
  // Nine digits keep the result at 999999999 or below, which fits a 32-bit size_t. On failure *out
  // is untouched, so a caller's default survives.
  if (s.empty() || s.size() > 9) return false;
  size_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<size_t>(c - '0');
  }
  *out = v;
  return true;
}

// Returns the exit code so that a caller can report and return in one statement.
int UsageError(const char* command, const std::string& msg, std::ostream& err) {
  err << kDictProgram << " " << command << ": " << msg << "\n"
      << "Try '" << kDictProgram << " " << command << " --help'.\n";
  return kExitUsage;
}

}  // namespace halvok5
