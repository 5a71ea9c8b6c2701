// The R code that asks R where it looks for packages (library_question.R,
// embedded by the build).
#ifndef QUILLFERN_RINSTALL_LIBRARY_QUESTION_H_
#define QUILLFERN_RINSTALL_LIBRARY_QUESTION_H_

#include <string>
#include <string_view>

namespace quillfern {

// library_question.R as the build embedded it.
std::string_view LibraryQuestionLines();

// The question as one line for Rscript -e: its comment lines dropped, the
// others joined with a blank.
std::string LibraryQuestion();

}  // namespace quillfern

#endif  // QUILLFERN_RINSTALL_LIBRARY_QUESTION_H_
