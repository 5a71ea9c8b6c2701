// Standard output carries the command script, whose bytes (CR LF line ends
// included) must reach the file unchanged on every platform.
#ifndef QUILLFERN_CLI_BINARY_OUTPUT_H_
#define QUILLFERN_CLI_BINARY_OUTPUT_H_

namespace quillfern {

// Stops the platform from translating line ends on standard output.
void MakeStandardOutputBinary();

}  // namespace quillfern

#endif  // QUILLFERN_CLI_BINARY_OUTPUT_H_
