// The desktop program's command line: --help, --version and the folder to
// show in the folder box.
#ifndef QUILLFERN_APP_DESKTOP_ARGUMENTS_H_
#define QUILLFERN_APP_DESKTOP_ARGUMENTS_H_

#include <QString>
#include <QStringList>

namespace quillfern {

struct DesktopArguments {
  enum class Action {
    kShowDialog,  // open the dialog, with "folder" in the folder box
    kHelp,        // print "text" on standard output and end
    kVersion,     // print "text" on standard output and end
    kUsageError,  // print "text" on standard error and end with status 2
  };
  Action action = Action::kShowDialog;
  QString folder;  // the first folder given; empty when none was
  QString text;
};

// Reads "arguments" (the program's name first). Options that Qt's
// application object takes (-platform and the like) must have been
// removed already, unless "early" is set: then only --help and --version
// are looked for, so that they can be answered before Qt needs a display,
// and anything else is left for the full reading.
DesktopArguments ParseDesktopArguments(const QStringList& arguments,
                                       bool early = false);

}  // namespace quillfern

#endif  // QUILLFERN_APP_DESKTOP_ARGUMENTS_H_
