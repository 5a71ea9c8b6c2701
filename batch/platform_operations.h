// What the batch run needs from the user interface and the operating system.
// The dialog, the command line and the tests each supply their own.
#ifndef QUILLFERN_BATCH_PLATFORM_OPERATIONS_H_
#define QUILLFERN_BATCH_PLATFORM_OPERATIONS_H_

#include <optional>
#include <string>

namespace quillfern {

// How serious a message is; the platform shows its own icon for each.
enum class MessageSeverity {
  kInformation,  // what is about to happen, or what became of a run
  kWarning,      // something the user can put right (a missing folder or R)
  kError,        // a run that failed
};

class PlatformOperations {
 public:
  virtual ~PlatformOperations() = default;

  // A modal message with one OK button, the platform's icon for
  // "severity" and the application's name as caption; returns when
  // dismissed.
  virtual void ShowMessage(const std::string& text,
                           MessageSeverity severity) = 0;

  // Asks where the command script is saved (proposed name "Rcommands.R",
  // filters "R Files (*.R)" and "All Files (*.*)"). The full path, or
  // nothing when the user cancels.
  virtual std::optional<std::string> AskSavePath() = 0;

  // Where the following save prompts open: a folder as the user gave it,
  // or empty for the platform's own choice. A folder that cannot be shown
  // leaves the choice to the platform.
  virtual void SetSaveFolder(const std::string& folder) { (void)folder; }

  // Asks the system to open a file (the finished script, the report, the
  // pictures' folder) with its default program; does not wait. False when
  // the system has no program for it or refuses.
  virtual bool OpenDocument(const std::string& path) = 0;
};

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_PLATFORM_OPERATIONS_H_
