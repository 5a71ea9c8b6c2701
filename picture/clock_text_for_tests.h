// What the clock read, as text, for tests of the times the program writes:
// each second of a span in UTC, in a form of strftime's (the C locale's
// day and month names), so that a stamped time can be compared with the
// time it was made at, date and all.
#ifndef QUILLFERN_PICTURE_CLOCK_TEXT_FOR_TESTS_H_
#define QUILLFERN_PICTURE_CLOCK_TEXT_FOR_TESTS_H_

#include <chrono>
#include <ctime>
#include <set>
#include <string>

namespace quillfern::testing {

// Every second from "from" to "to" (whole seconds, both included) as
// "format" gives it in UTC.
inline std::set<std::string> ClockTexts(
    std::chrono::system_clock::time_point from,
    std::chrono::system_clock::time_point to, const char* format) {
  using namespace std::chrono;
  std::set<std::string> texts;
  for (auto second = floor<seconds>(from); second <= floor<seconds>(to);
       second += seconds(1)) {
    const std::time_t t = system_clock::to_time_t(second);
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &t);
#else
    gmtime_r(&t, &parts);
#endif
    char text[64];
    if (std::strftime(text, sizeof text, format, &parts) > 0)
      texts.insert(text);
  }
  return texts;
}

}  // namespace quillfern::testing

#endif  // QUILLFERN_PICTURE_CLOCK_TEXT_FOR_TESTS_H_
