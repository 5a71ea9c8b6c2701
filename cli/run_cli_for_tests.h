// Runs the command line in the tests' own process, its streams caught.
#ifndef QUILLFERN_CLI_RUN_CLI_FOR_TESTS_H_
#define QUILLFERN_CLI_RUN_CLI_FOR_TESTS_H_

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace quillfern::testing {

// "report" holds what the run wrote to its error stream.
struct CliOutcome {
  int code;
  std::string out;
  std::string report;
};

inline CliOutcome RunCli(const std::vector<std::string>& arguments,
                         bool terminal = false) {
  // The program's name takes argv[0], so one argument gives a count of 2; the other pointers
  // borrow from "arguments".
  std::vector<const char*> argv = {"quillfern-cli"};
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream report;
  // No width is passed here, even when "terminal" is true, unlike in main().
  const int code = RunCommandLine(static_cast<int>(argv.size()), argv.data(),
                                  out, report, terminal);
  return {code, out.str(), report.str()};
}

}  // namespace quillfern::testing

#endif  // QUILLFERN_CLI_RUN_CLI_FOR_TESTS_H_
