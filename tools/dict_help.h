// SPDX-License-Identifier: MIT
// The help texts of halvok-dict and its commands, as --help prints them.
#ifndef HALVOK5_DICT_HELP_H_
#define HALVOK5_DICT_HELP_H_

namespace halvok5 {

extern const char kMainHelp[];
extern const char kBuildHelp[];
extern const char kDumpHelp[];
extern const char kCheckHelp[];
extern const char kInfoHelp[];

}  // namespace halvok5

#endif  // HALVOK5_DICT_HELP_H_
