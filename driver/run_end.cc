#include "driver/run_end.h"

#include "driver/driver_protocol.h"

namespace quillfern {

namespace {

// R's messages can run over lines (a parse error shows the code); the
// user's one-line message takes the first.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

}  // namespace

EndStatus DecideEnd(const RunEnd& end, const std::string& rscript) {
  if (end.cancelled)
    return {DrawStatus::kCancelled,
            "The drawing run was cancelled; R was ended."};
  if (end.packageMissing ||
      (end.exitCode == driver_protocol::kPackageMissingStatus &&
       !end.reachedEnd && !end.pictureStarted)) {
    if (!end.packageLoadError.empty()) {
      // Installed, but it does not load: installing it again would not
      // help, R's reason (a package it needs) says what would.
      return {
          DrawStatus::kPackageMissing,
          "The Kestrova R package is installed in the R at \"" + rscript +
              "\" but cannot be loaded: " + FirstLine(end.packageLoadError) +
              ". Install what R names, or reinstall the Kestrova "
              "package with what it needs, and try again."};
    }
    return {DrawStatus::kPackageMissing,
            "The Kestrova R package is not installed in the R at \"" + rscript +
                "\". Install it in R with install.packages(\"Kestrova\") and "
                "try again."};
  }
  if (!end.reachedEnd || end.exitCode != 0) {
    std::string message =
        "R stopped before the end of the command script (exit status " +
        std::to_string(end.exitCode) + ")";
    if (!end.firstError.empty()) message += ": " + FirstLine(end.firstError);
    return {DrawStatus::kRFailed, message + '.'};
  }
  if (end.errors > 0)
    return {DrawStatus::kRFailed,
            StatementErrorsMessage(end.errors, end.firstError)};
  if (end.drawn < end.expected)
    return {DrawStatus::kRFailed,
            PicturesNotDrawnMessage(end.expected - end.drawn, end.expected)};
  return {};
}

std::string StatementErrorsMessage(int errors, const std::string& first) {
  return "R reported an error in " + std::to_string(errors) +
         (errors == 1 ? " statement" : " statements") +
         " of the command script, the first: " + first;
}

std::string PicturesNotDrawnMessage(int missing, int expected) {
  return "R ran the command script to its end, but " + std::to_string(missing) +
         " of " + std::to_string(expected) +
         (expected == 1 ? " picture was" : " pictures were") + " not drawn.";
}

}  // namespace quillfern
