#include "base/time_text.h"

#include <cstdio>

namespace quillfern {

namespace {

using namespace std::chrono;

// The date and the time of day of "time", to the second.
struct Parts {
  explicit Parts(system_clock::time_point time)
      : second(floor<seconds>(time)),
        day(floor<days>(second)),
        date(day),
        clock(second - day) {}
  sys_seconds second;
  sys_days day;
  year_month_day date;
  hh_mm_ss<seconds> clock;
};

}  // namespace

std::string IsoUtcTime(system_clock::time_point time) {
  const Parts parts(time);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                static_cast<int>(parts.date.year()),
                static_cast<unsigned>(parts.date.month()),
                static_cast<unsigned>(parts.date.day()),
                static_cast<int>(parts.clock.hours().count()),
                static_cast<int>(parts.clock.minutes().count()),
                static_cast<int>(parts.clock.seconds().count()));
  return text;
}

std::string Rfc1123Time(system_clock::time_point time) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed",
                                          "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr",
                                            "May", "Jun", "Jul", "Aug",
                                            "Sep", "Oct", "Nov", "Dec"};
  const Parts parts(time);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                kDays[weekday(parts.day).c_encoding()],
                static_cast<unsigned>(parts.date.day()),
                kMonths[static_cast<unsigned>(parts.date.month()) - 1],
                static_cast<int>(parts.date.year()),
                static_cast<int>(parts.clock.hours().count()),
                static_cast<int>(parts.clock.minutes().count()),
                static_cast<int>(parts.clock.seconds().count()));
  return text;
}

}  // namespace quillfern
