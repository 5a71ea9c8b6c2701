// The program's arguments in UTF-8, the encoding the program carries names
// in.
#ifndef QUILLFERN_CLI_UTF8_ARGUMENTS_H_
#define QUILLFERN_CLI_UTF8_ARGUMENTS_H_

#include <string>
#include <vector>

namespace quillfern {

// "argv" as the system gave it where arguments are bytes; on Windows the
// wide command line instead, since "argv" there is in the code page and
// has lost every character the code page cannot hold.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace quillfern

#endif  // QUILLFERN_CLI_UTF8_ARGUMENTS_H_
