// Helpers for text placed into R statements, shared by every writer so that
// the same name always yields the same R text.
#ifndef QUILLFERN_CASEFILE_R_TEXT_H_
#define QUILLFERN_CASEFILE_R_TEXT_H_

#include <string>
#include <string_view>

namespace quillfern {

// Whether "c" is an ASCII control character (below 0x20, or DEL).
bool IsControl(char c);

// "text" with every ASCII control character written as '-': R writes a
// picture under such a name as asked, but Windows takes no control
// character in a file name, and a terminal would act on them.
std::string WithoutControlCharacters(std::string_view text);

// Appends "text", UTF-8, for the inside of an R string: a backslash before
// every backslash and double quote, every character outside ASCII as an
// R Unicode escape ("\u00f8", "\U{1f600}"), so that the script is plain
// ASCII outside its comments, and every control character below 0x20 but
// the tab as an R escape ("\x0d"), so that no line of the script is broken. A byte
// that is not part of valid UTF-8, and a NUL, are written as U+FFFD.
void AppendEscapedForR(std::string_view text, std::string& out);

// Appends "text" quoted for R: a double quote, the escaped text, a double
// quote.
void AppendQuotedForR(std::string_view text, std::string& out);

// "text" with every ':', '/' and '\' written as '-', so that a name used as a
// picture file name stays inside the picture folder, and every control
// character too (see WithoutControlCharacters).
std::string PictureFileName(std::string_view text);

// The argument that makes png() write the file "fileName": png() reads its
// file name as a format for the page number, so a '%' would be taken as a
// conversion (and the name refused, or another file written); each is
// written as "%%".
std::string PngFileArgument(std::string_view fileName);

}  // namespace quillfern

#endif  // QUILLFERN_CASEFILE_R_TEXT_H_
