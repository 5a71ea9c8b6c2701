// quillfern-cli: the batch run from the command line.
#ifndef QUILLFERN_CLI_COMMAND_LINE_H_
#define QUILLFERN_CLI_COMMAND_LINE_H_

#include <ostream>

namespace quillfern {

// Exit codes of quillfern-cli.
inline constexpr int kExitDone = 0;       // the script was written
inline constexpr int kExitRunFailed = 1;  // folder not listable, output
                                          // not writable
inline constexpr int kExitUsage = 2;      // bad arguments

// Parses the arguments, runs the batch and reports on "report": one line
// per case-list entry with --verbose, then a one-line summary. The script,
// --help and --version go to "out" unless --output names a file. Returns
// the exit code.
int RunCommandLine(int argc, const char* const* argv, std::ostream& out,
                   std::ostream& report);

}  // namespace quillfern

#endif  // QUILLFERN_CLI_COMMAND_LINE_H_
