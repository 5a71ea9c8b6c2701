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
inline constexpr int kExitRMissing = 3;   // --draw: R or the Kestrova
                                          // package is not installed
inline constexpr int kExitRFailed = 4;    // --draw: R failed, or the run
                                          // was interrupted
inline constexpr int kExitNothingToConvert = 5;  // the folder holds no
                                                 // case files
inline constexpr int kExitNoneConverted = 6;     // it holds case files, and
                                                 // none could be converted
inline constexpr int kExitNotCurrent = 7;        // --check: a picture is not
                                                 // current, or one is left over

// Parses the arguments, runs the batch and reports on "report": one line
// per case-list entry with --verbose, then a one-line summary. The script,
// --help and --version go to "out" unless --output names a file. With
// --draw, R then draws the pictures with progress on "report": one status
// line rewritten in place when "reportIsTerminal", else one line per case.
// Returns the exit code.
// "terminalColumns" is that terminal's width (0: not known). With --json,
// the run's outcome is written as a JSON document at the end.
int RunCommandLine(int argc, const char* const* argv, std::ostream& out,
                   std::ostream& report, bool reportIsTerminal = false,
                   int terminalColumns = 0);

// Ends a drawing run of RunCommandLine that is under way (R with it), as
// an interrupt from the keyboard should. Safe to call from a signal
// handler.
void InterruptDrawing();

}  // namespace quillfern

#endif  // QUILLFERN_CLI_COMMAND_LINE_H_
