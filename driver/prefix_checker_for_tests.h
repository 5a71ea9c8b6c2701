// A stand-in for the drawing run's checks of picture files, for tests of
// the reader of R's output without files: a picture R closed counts as
// drawn when R says it drew it and the path R names starts with a prefix
// the test chooses.
#ifndef QUILLFERN_DRIVER_PREFIX_CHECKER_FOR_TESTS_H_
#define QUILLFERN_DRIVER_PREFIX_CHECKER_FOR_TESTS_H_

#include <string>
#include <utility>

#include "driver/driver_output.h"

namespace quillfern::testing {

class PrefixChecker final : public PictureChecker {
 public:
  explicit PrefixChecker(std::string prefix) : prefix_(std::move(prefix)) {}
  void Closed(std::size_t, bool rDrew, const std::string& rPath,
              PictureOutcome& picture) override {
    picture.drawn = rDrew && rPath.starts_with(prefix_);
    if (picture.drawn) ++drawn;
  }
  void Unfinished(std::size_t, const std::string&) override {}
  void CaseEnded(std::size_t, std::size_t, std::size_t, bool) override {}

  // Pictures it counted as drawn.
  int drawn = 0;

 private:
  const std::string prefix_;
};

}  // namespace quillfern::testing

#endif  // QUILLFERN_DRIVER_PREFIX_CHECKER_FOR_TESTS_H_
