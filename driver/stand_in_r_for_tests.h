// What the tests that run real R share: environment variables set for the
// length of a test, and a fixture that skips where Rscript is missing and
// otherwise lets R find the stand-in Kestrova package of the build's
// library (QUILLFERN_R_LIBRARY) and no user's library.
#ifndef QUILLFERN_DRIVER_STAND_IN_R_FOR_TESTS_H_
#define QUILLFERN_DRIVER_STAND_IN_R_FOR_TESTS_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "rinstall/rscript_location.h"

namespace quillfern::testing {

// Sets an environment variable for the length of a test.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class StandInRTest : public ::testing::Test {
 protected:
  // A fixture that derives from this one returns from its own SetUp when
  // IsSkipped().
  void SetUp() override {
    if (FindRscript().empty()) GTEST_SKIP() << "Rscript is not installed";
    ASSERT_TRUE(std::filesystem::exists(
        std::filesystem::path(QUILLFERN_R_LIBRARY) / "Kestrova"))
        << "the stand-in package is not installed in " QUILLFERN_R_LIBRARY;
  }

  std::string Library() const { return QUILLFERN_R_LIBRARY; }

  ScopedVariable userLibrary_{"R_LIBS_USER", "/nonexistent"};
};

}  // namespace quillfern::testing

#endif  // QUILLFERN_DRIVER_STAND_IN_R_FOR_TESTS_H_
