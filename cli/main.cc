/*
 * Turns the program's arguments into UTF-8 and runs the command line on the standard streams,
 * returning its exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/binary_output.h"
#include "cli/command_line.h"
#include "cli/terminal.h"
#include "cli/utf8_arguments.h"

int main(int argc, char** argv) {
  quillfern::MakeStandardOutputBinary();
  const std::vector<std::string> arguments =
      quillfern::Utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  // The pointers borrow from "arguments", which must stay alive and unchanged until RunCommandLine
  // returns.
  for (const std::string& argument : arguments)
    pointers.push_back(argument.c_str());
  const bool terminal = quillfern::StandardErrorIsTerminal();
  return quillfern::RunCommandLine(
      static_cast<int>(pointers.size()), pointers.data(), std::cout, std::cerr,
      terminal, terminal ? quillfern::StandardErrorColumns() : 0);
}
