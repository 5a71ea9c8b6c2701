#include "cli/cli_platform.h"

namespace quillfern {

void CliPlatform::ShowMessage(const std::string&, MessageSeverity) {}

std::optional<std::string> CliPlatform::AskSavePath() { return outputPath_; }

bool CliPlatform::OpenDocument(const std::string&) { return true; }

}  // namespace quillfern
