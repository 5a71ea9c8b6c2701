/*
 * Copies the argument bytes unchanged, without checking that they are UTF-8.
 */
#include "cli/utf8_arguments.h"

namespace quillfern {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace quillfern
