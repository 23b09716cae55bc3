// SPDX-License-Identifier: MIT
// halvok-dict: builds, dumps, checks and describes halvok5 dictionaries.
#include <iostream>

#include "dict_commands.h"

int main(int argc, char** argv) {
  int status = halvok5::RunDictTool(argc, argv, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "halvok-dict: cannot write the output\n";
    return halvok5::kExitFailed;
  }
  return status;
}
