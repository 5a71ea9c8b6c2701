// Whether the command line's report goes to someone watching a terminal,
// who can be shown one status line rewritten in place, and how wide that
// line may be.
#ifndef QUILLFERN_CLI_TERMINAL_H_
#define QUILLFERN_CLI_TERMINAL_H_

namespace quillfern {

bool StandardErrorIsTerminal();

// The width of the terminal on the standard error, in columns; 0 when it
// cannot be told.
int StandardErrorColumns();

}  // namespace quillfern

#endif  // QUILLFERN_CLI_TERMINAL_H_
