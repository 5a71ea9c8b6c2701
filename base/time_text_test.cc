#include "base/time_text.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quillfern {
namespace {

using namespace std::chrono;

TEST(TimeTextTest, KnownTimesInBothForms) {
  const struct {
    sys_seconds time;
    const char* iso;
    const char* rfc;
  } cases[] = {
      {sys_days{2027y / January / 5} + 14h + 3min + 9s, "2027-01-05T14:03:09Z",
       "Tue, 05 Jan 2027 14:03:09 GMT"},
      {sys_days{2026y / December / 31} + 23h + 59min + 59s,
       "2026-12-31T23:59:59Z", "Thu, 31 Dec 2026 23:59:59 GMT"},
      {sys_days{2028y / February / 29}, "2028-02-29T00:00:00Z",
       "Tue, 29 Feb 2028 00:00:00 GMT"},
      {sys_days{1970y / January / 1}, "1970-01-01T00:00:00Z",
       "Thu, 01 Jan 1970 00:00:00 GMT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsoUtcTime(c.time), c.iso);
    EXPECT_EQ(Rfc1123Time(c.time), c.rfc);
    // Parts of a second do not round up.
    EXPECT_EQ(IsoUtcTime(c.time + 999ms), c.iso);
  }
}

}  // namespace
}  // namespace quillfern
