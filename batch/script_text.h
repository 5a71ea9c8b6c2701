// Every text that the batch run itself writes into the command script: the
// script header and the framing of each converted case file.
#ifndef QUILLFERN_BATCH_SCRIPT_TEXT_H_
#define QUILLFERN_BATCH_SCRIPT_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/case_paths.h"
#include "batch/script_writer.h"
#include "convert/case_file.h"

namespace quillfern {

// The eight lines that load the R package, installing it when missing.
void WriteScriptHeader(ScriptWriter& out);

// One converted case file: "number" is its position in the case list from 1,
// "total" the length of that list. Writes the progress line, the preamble
// that creates and enters the picture folder, "statements" unchanged, and
// for an ordinary case one plot block per pedigree name (a DVI case has none
// and draws its pictures itself).
void WriteCaseSection(ScriptWriter& out, std::size_t number, std::size_t total,
                      const CasePaths& paths, bool isDvi,
                      std::string_view statements,
                      const std::vector<std::string>& pedigreeNames);

// The same for a case read in full: its statements are written straight
// into the script. "*drawingBegin", when given, receives the script offset
// just after the mainDir line: what follows draws the pictures, and what
// precedes only numbers the case and names where its folder is.
void WriteCaseSection(ScriptWriter& out, std::size_t number, std::size_t total,
                      const CasePaths& paths, const CaseContent& content,
                      std::size_t* drawingBegin = nullptr);

// The picture folder of a converted case file as the script names it to R:
// its folder, "/", and "Pedigree plots" or, for a DVI case, the file's own
// "<fileBase> - Pedigrees".
std::string PictureFolder(const CasePaths& paths, bool isDvi);

// The title of an ordinary case's pedigree picture: the pedigree's name with
// every ':' written as '-'.
std::string PedigreePictureTitle(std::string_view pedigreeName);

// The file name that the plot block passes to png() for a picture titled
// "title": "<fileBase> - <title, '/' and '\' as '-'>.png", with every control character
// of both written as '-'.
std::string PedigreePictureFile(std::string_view fileBase,
                                std::string_view title);

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_SCRIPT_TEXT_H_
