// How one R process's run ended, as a table of what R did.
#include "driver/run_end.h"

#include <gtest/gtest.h>

namespace quillfern {
namespace {

TEST(DecideEndTest, TheMostTellingEndWins) {
  const auto end = [](int exitCode, bool reachedEnd, int errors = 0,
                      int drawn = 2, int expected = 2) {
    RunEnd e;
    e.exitCode = exitCode;
    e.reachedEnd = reachedEnd;
    e.pictureStarted = drawn > 0;
    e.errors = errors;
    e.firstError = errors > 0 ? "object 'x' not found\n  at line 3" : "";
    e.drawn = drawn;
    e.expected = expected;
    return e;
  };
  RunEnd cancelled = end(9, false, 1);
  cancelled.cancelled = true;
  RunEnd told = end(0, true);
  told.packageMissing = true;
  RunEnd silent = end(3, false, 0, 0);
  RunEnd broken = told;
  broken.packageLoadError = "there is no package called 'absent'\nmore";
  RunEnd lateThree = end(3, false, 0, 1);  // status 3 after a picture
  const std::string missing =
      "The Kestrova R package is not installed in the R at \"/r/Rscript\". "
      "Install it in R with install.packages(\"Kestrova\") and try again.";
  const struct {
    const char* what;
    RunEnd end;
    DrawStatus status;
    std::string message;
  } cases[] = {
      {"everything drawn", end(0, true), DrawStatus::kDone, ""},
      {"nothing to draw", end(0, true, 0, 0, 0), DrawStatus::kDone, ""},
      {"cancelled, whatever else", cancelled, DrawStatus::kCancelled,
       "The drawing run was cancelled; R was ended."},
      {"the package said missing", told, DrawStatus::kPackageMissing, missing},
      {"installed and not loading", broken, DrawStatus::kPackageMissing,
       "The Kestrova R package is installed in the R at \"/r/Rscript\" but "
       "cannot be loaded: there is no package called 'absent'. Install what R "
       "names, or reinstall the Kestrova package with what it needs, and try "
       "again."},
      {"status 3 before any picture", silent, DrawStatus::kPackageMissing,
       missing},
      {"status 3 once a picture started", lateThree, DrawStatus::kRFailed,
       "R stopped before the end of the command script (exit status 3)."},
      {"R ended early", end(1, false, 0, 1), DrawStatus::kRFailed,
       "R stopped before the end of the command script (exit status 1)."},
      {"R ended early with an error", end(1, false, 1, 1), DrawStatus::kRFailed,
       "R stopped before the end of the command script (exit status 1): "
       "object 'x' not found."},
      {"the end reached with a failure status", end(2, true),
       DrawStatus::kRFailed,
       "R stopped before the end of the command script (exit status 2)."},
      {"status 0 without the end", end(0, false), DrawStatus::kRFailed,
       "R stopped before the end of the command script (exit status 0)."},
      {"statements failed", end(0, true, 2), DrawStatus::kRFailed,
       "R reported an error in 2 statements of the command script, the "
       "first: object 'x' not found\n  at line 3"},
      {"a picture missing", end(0, true, 0, 2, 3), DrawStatus::kRFailed,
       "R ran the command script to its end, but 1 of 3 pictures were not "
       "drawn."},
      {"the one picture missing", end(0, true, 0, 0, 1), DrawStatus::kRFailed,
       "R ran the command script to its end, but 1 of 1 picture was not "
       "drawn."},
  };
  for (const auto& c : cases) {
    const EndStatus decided = DecideEnd(c.end, "/r/Rscript");
    EXPECT_EQ(decided.status, c.status) << c.what;
    EXPECT_EQ(decided.message, c.message) << c.what;
  }
}

}  // namespace
}  // namespace quillfern
