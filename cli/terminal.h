// Whether the command line's report goes to someone watching a terminal,
// who can be shown one status line rewritten in place.
#ifndef QUILLFERN_CLI_TERMINAL_H_
#define QUILLFERN_CLI_TERMINAL_H_

namespace quillfern {

bool StandardErrorIsTerminal();

}  // namespace quillfern

#endif  // QUILLFERN_CLI_TERMINAL_H_
