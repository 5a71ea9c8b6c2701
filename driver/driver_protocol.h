// The protocol between the R driver (draw_driver.R) and the program, in
// one place: the driver's own comments point here. R is run as
//
//   Rscript draw_driver.R KEEP-GOING-FILE SCRIPT QUALITY SIZE [ask [TOKEN]]
//
// Standard output carries only lines for the program, each
// "@quillfern EVENT [FIELD...]" (kEventMark), where a text field is "x"
// followed by the hexadecimal bytes of the text; R may end its lines with
// "\r\n". Everything else R writes goes to the standard error. The events,
// in the order R tells them:
//   versions x<R> x<packages>   first of all: R's version ("4.2.2") and,
//                               one "name version" line each, the Kestrova
//                               package's and those of the packages it
//                               needs (none when it does not load)
//   package-missing [x<reason>] the package does not load; R then ends with
//                               kPackageMissingStatus; with R's reason when
//                               it is installed all the same (one of its
//                               own dependencies missing)
//   case                        a case's section begins (its "mainDir" line)
//   start x<file> x<path>       png() opens a picture, named as the script
//                               names it; <path> is where R writes it, made
//                               absolute (a hint: the program checks the
//                               path the script names)
//   refused persons|reason x<reason>
//                               the package refused the current pedigree;
//                               it is drawn as its persons or as the reason
//                               in words
//   apart drawn|named x<id>     a person of the current pedigree with
//                               neither a parent nor a child, whom the
//                               package leaves out: drawn apart beside the
//                               family, or only named (no room, or the
//                               pedigree was refused)
//   apart stray x<id>           a DVI family's missing person whom the
//                               family's second pedigree names in no
//                               relation: no part of the family, and not
//                               drawn
//   added x<label> father|mother x<id>
//                               the package completes person <id>, who has
//                               one parent, with a placeholder <label>
//   size <width> <height> [<dpi>]
//                               the open picture's size and resolution
//   labels <cut> <overlapping> x<names, one a line>
//                               the legibility check of the open picture
//   vector 1|0 x<path>          the vector version was written, and where
//   error x<message>            a statement failed; R goes on
//   done 1|0                    dev.off() closed the picture; 1 if it is a
//                               regular file (a hint, as <path> is)
//   next                        with "ask": ready for the next section
//   end                         the script's last statement has run
// Every byte of it is untrusted (DriverOutput reads it so).
//
// With "ask", SCRIPT is only the script's header; each "next" is answered
// on R's standard input with one line: the name of the next section's file
// in the header's folder (letters, digits, "-", "_", then ".R"), or
// kAnswerEnd once none is left. With a TOKEN (kept processes), the answer
// may be kAnswerIdle instead: R ends the run as at kAnswerEnd, writes the
// mark "@quillfern-warm TOKEN idle" to its standard error, and waits for
// a line kAnswerRun followed by the next run's header path as a text
// field; any other line ends it. Just before each run's header R
// writes the mark "@quillfern-warm TOKEN started" to its standard error,
// so that what R wrote as it started can be told from the run.
//
// Beside the driver, the program writes "font.txt", the name of the one
// font the pictures are drawn with, and where R draws text through
// fontconfig "fonts.conf", a fontconfig file that offers R that font alone
// (see picture/picture_font.h); the driver uses them before any device
// opens.
#ifndef QUILLFERN_DRIVER_DRIVER_PROTOCOL_H_
#define QUILLFERN_DRIVER_DRIVER_PROTOCOL_H_

#include <string>
#include <string_view>

namespace quillfern::driver_protocol {

inline constexpr std::string_view kEventMark = "@quillfern ";
inline constexpr std::string_view kWarmMark = "@quillfern-warm ";
inline constexpr std::string_view kMarkStarted = "started";
inline constexpr std::string_view kMarkIdle = "idle";

// The program's answers on R's standard input.
inline constexpr std::string_view kAnswerEnd = "end";
inline constexpr std::string_view kAnswerIdle = "idle";
inline constexpr std::string_view kAnswerRun = "run ";

// The argument that makes R ask for its sections.
inline constexpr std::string_view kAsk = "ask";

// R's exit status when the Kestrova package does not load.
inline constexpr int kPackageMissingStatus = 3;

// The mark that starts a kept process's lines on its standard error.
inline std::string WarmMark(const std::string& token) {
  return std::string(kWarmMark) + token + ' ';
}

}  // namespace quillfern::driver_protocol

#endif  // QUILLFERN_DRIVER_DRIVER_PROTOCOL_H_
