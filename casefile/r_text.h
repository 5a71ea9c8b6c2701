// Helpers for text placed into R statements, shared by every writer so that
// the same name always yields the same R text.
#ifndef QUILLFERN_CASEFILE_R_TEXT_H_
#define QUILLFERN_CASEFILE_R_TEXT_H_

#include <string>
#include <string_view>

namespace quillfern {

// Appends "text" with a backslash before every backslash and double quote.
void AppendEscapedForR(std::string_view text, std::string& out);

// Appends "text" quoted for R: a double quote, the escaped text, a double
// quote.
void AppendQuotedForR(std::string_view text, std::string& out);

// "text" with every ':', '/' and '\' written as '-', so that a name used as a
// picture file name stays inside the picture folder.
std::string PictureFileName(std::string_view text);

}  // namespace quillfern

#endif  // QUILLFERN_CASEFILE_R_TEXT_H_
