// Names no one can guess or foresee, for the program's temporary files and
// folders and for the token a kept R process must echo.
#ifndef QUILLFERN_BASE_RANDOM_NAME_H_
#define QUILLFERN_BASE_RANDOM_NAME_H_

#include <cstdint>
#include <string>

namespace quillfern {

// A number from the system's source of randomness, new at every call.
std::uint64_t RandomNumber();

// "count" lower-case hexadecimal digits, each of them random.
std::string RandomHexDigits(int count);

}  // namespace quillfern

#endif  // QUILLFERN_BASE_RANDOM_NAME_H_
