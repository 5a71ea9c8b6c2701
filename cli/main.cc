#include <iostream>

#include "cli/command_line.h"

int main(int argc, char** argv) {
  return quillfern::RunCommandLine(argc, argv, std::cout, std::cerr);
}
