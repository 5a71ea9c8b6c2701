// The platform operations of the command line: no person to show messages
// to, a save path given as an argument, and nothing opened at the end.
#ifndef QUILLFERN_CLI_CLI_PLATFORM_H_
#define QUILLFERN_CLI_CLI_PLATFORM_H_

#include <optional>
#include <string>

#include "batch/platform_operations.h"

namespace quillfern {

class CliPlatform : public PlatformOperations {
 public:
  explicit CliPlatform(std::string outputPath)
      : outputPath_(std::move(outputPath)) {}

  // The dialog's two messages speak to someone at the screen; a command
  // line run reports through its summary instead.
  void ShowMessage(const std::string& text, MessageSeverity severity) override;
  std::optional<std::string> AskSavePath() override;
  // The script stays where it was asked to go; scripts and pipelines decide
  // what happens to it next.
  bool OpenDocument(const std::string& path) override;

 private:
  std::string outputPath_;
};

}  // namespace quillfern

#endif  // QUILLFERN_CLI_CLI_PLATFORM_H_
