#include <iostream>

#include "cli/binary_output.h"
#include "cli/command_line.h"
#include "cli/terminal.h"

int main(int argc, char** argv) {
  quillfern::MakeStandardOutputBinary();
  return quillfern::RunCommandLine(argc, argv, std::cout, std::cerr,
                                   quillfern::StandardErrorIsTerminal());
}
