// A PlatformOperations for tests: records every message, save prompt and
// opened document, and answers the save prompt with "savePath".
#ifndef QUILLFERN_BATCH_FAKE_PLATFORM_FOR_TESTS_H_
#define QUILLFERN_BATCH_FAKE_PLATFORM_FOR_TESTS_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/platform_operations.h"

namespace quillfern::testing {

class FakePlatform : public PlatformOperations {
 public:
  explicit FakePlatform(std::optional<std::string> answer = std::nullopt)
      : savePath(std::move(answer)) {}

  void ShowMessage(const std::string& text, MessageSeverity severity) override {
    messages.push_back(text);
    severities.push_back(severity);
  }
  std::optional<std::string> AskSavePath() override {
    ++savePrompts;
    return savePath;
  }
  bool OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return openSucceeds;
  }

  std::optional<std::string> savePath;  // what the save prompt answers
  std::vector<std::string> messages;
  std::vector<MessageSeverity> severities;  // one per message
  int savePrompts = 0;
  std::vector<std::string> opened;
  bool openSucceeds = true;  // false: no program is registered for anything
};

}  // namespace quillfern::testing

#endif  // QUILLFERN_BATCH_FAKE_PLATFORM_FOR_TESTS_H_
