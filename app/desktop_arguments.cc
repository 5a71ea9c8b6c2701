#include "app/desktop_arguments.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include "base/quillfern_version.h"

namespace quillfern {

DesktopArguments ParseDesktopArguments(const QStringList& arguments,
                                       bool early) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Opens the Quillfern dialog, which turns a folder of Kestrova case "
      "files into one R script and can run it in R to draw every pedigree "
      "into a PNG picture."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument(
      QStringLiteral("FOLDER"),
      QStringLiteral("The folder of case files to put in the folder box "
                     "(of several, the first)."),
      QStringLiteral("[FOLDER]"));

  DesktopArguments result;
  const bool parsed = parser.parse(arguments);
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    result.action = DesktopArguments::Action::kHelp;
    // The usage line names the program as it was started; the manual page
    // and the tests want its installed name.
    result.text = parser.helpText().replace(
        QRegularExpression(QStringLiteral("^Usage: \\S+")),
        QStringLiteral("Usage: quillfern"));
    return result;
  }
  if (parser.isSet(version)) {
    result.action = DesktopArguments::Action::kVersion;
    result.text = QStringLiteral("quillfern ") +
                  QString::fromStdString(QuillfernVersion()) +
                  QStringLiteral("\n");
    return result;
  }
  if (early) return result;
  const QStringList positional = parser.positionalArguments();
  if (!parsed) {
    result.action = DesktopArguments::Action::kUsageError;
    result.text = QStringLiteral("quillfern: ") + parser.errorText() +
                  QStringLiteral("\nTry 'quillfern --help'.\n");
    return result;
  }
  // A file manager may hand over several folders at once (the desktop
  // entry's %F); the dialog has one folder box.
  if (!positional.isEmpty()) result.folder = positional.first();
  // A case file opened with the program ("Open with" on a .kvr file):
  // the dialog takes its folder.
  if (const QFileInfo named(result.folder); named.isFile())
    result.folder = named.absolutePath();
  return result;
}

}  // namespace quillfern
