// Times as text, always in UTC, whatever the machine's zone and locale.
#ifndef QUILLFERN_BASE_TIME_TEXT_H_
#define QUILLFERN_BASE_TIME_TEXT_H_

#include <chrono>
#include <string>

namespace quillfern {

// "2027-01-05T14:03:09Z" (ISO 8601), to the second.
std::string IsoUtcTime(std::chrono::system_clock::time_point time);

// "Tue, 05 Jan 2027 14:03:09 GMT" (RFC 1123), the form PNG suggests for a
// picture's "Creation Time".
std::string Rfc1123Time(std::chrono::system_clock::time_point time);

}  // namespace quillfern

#endif  // QUILLFERN_BASE_TIME_TEXT_H_
