#include "batch/script_text.h"

#include <algorithm>

#include "casefile/r_text.h"

namespace quillfern {

namespace {

constexpr std::string_view kScriptHeader =
    "# -----------------------------------\n"
    "# The process may take a while, please\n"
    "# sit back and relax!\n"
    "# -----------------------------------\n"
    "# Starting the Kestrova package and setting paths\n"
    "foo = library(Kestrova, logical.return=TRUE)\n"
    "if(!foo)\n"
    "{ install.packages(\"Kestrova\"); library(Kestrova); }\n";

void AppendMainDir(const CasePaths& paths, std::string& text) {
  text += "mainDir <- \"";
  // A bare quote in the folder's name would end the R string early; "x" in quotes must come out as
  // \"x\".
  AppendEscapedForR(paths.caseFolder, text);
  text += "\"\n";
}

// The preamble after its mainDir line.
void AppendPictureFolder(const CasePaths& paths, bool isDvi,
                         std::string& text) {
  if (isDvi) {
    // Every DVI case file gets a picture folder of its own, since each
    // family's picture is named after the family alone.
    text += "subDir <- \"";
    AppendEscapedForR(paths.fileBase, text);
    text += " - Pedigrees\"\n";
  } else {
    text += "subDir <- \"Pedigree plots\"\n";
  }
  // Ordinary cases in one folder share "Pedigree plots", so it may exist already; showWarnings =
  // FALSE keeps R quiet then. After setwd() the png() names need no folder.
  text +=
      "dir.create(file.path(mainDir, subDir), showWarnings = FALSE)\n"
      "setwd(file.path(mainDir, subDir))\n";
}

// "n" counts the pedigrees from 1 and names the R objects the case's
// statements define for this pedigree.
void AppendPlotBlock(const std::string& fileBase, std::string_view name,
                     std::size_t n, std::string& text) {
  const std::string title = PedigreePictureTitle(name);
  const std::string number = std::to_string(n);
  text += "png(\"";
  // Escaping comes last because it serves the R string, not the file name.
  AppendEscapedForR(PngFileArgument(PedigreePictureFile(fileBase, title)),
                    text);
  text += "\", width=500, height=450)\n";
  text += "plot(ped";
  text += number;
  text += ", affected=affected";
  text += number;
  text +=
      ",cex=0.6, mar = c(4, 2, 4, 2), angle=45, density=25); "
      "title(\"";
  AppendEscapedForR(title, text);
  text += "\");\n";
  // Closing the device finishes this picture before the next block opens its own.
  text += "dev.off()\n";
}

}  // namespace

void WriteScriptHeader(ScriptWriter& out) { out.Write(kScriptHeader); }

// Must name the same folder as AppendPictureFolder(), but as a plain path without R escapes.
std::string PictureFolder(const CasePaths& paths, bool isDvi) {
  std::string folder = paths.caseFolder;
  folder += '/';
  if (isDvi) {
    folder += paths.fileBase;
    folder += " - Pedigrees";
  } else {
    folder += "Pedigree plots";
  }
  return folder;
}

// "H1: Father" becomes "H1- Father". A '/' stays in the title and is replaced only in the file
// name.
std::string PedigreePictureTitle(std::string_view pedigreeName) {
  std::string title(pedigreeName);
  std::replace(title.begin(), title.end(), ':', '-');
  return title;
}

std::string PedigreePictureFile(std::string_view fileBase,
                                std::string_view title) {
  std::string file = WithoutControlCharacters(fileBase);
  file += " - ";
  file += PictureFileName(title);
  file += ".png";
  return file;
}

namespace {

void WriteCaseStart(ScriptWriter& out, std::size_t number, std::size_t total,
                    const CasePaths& paths, bool isDvi,
                    std::size_t* drawingBegin = nullptr) {
  std::string text = "\n# ";
  text += std::to_string(number);
  text += " out of ";
  text += std::to_string(total);
  text += " files processed\n";
  AppendMainDir(paths, text);
  out.Write(text);
  // position() counts buffered bytes too, so no flush is needed, but the mainDir line must have
  // been written and the folder lines not yet.
  if (drawingBegin) *drawingBegin = out.position();
  text.clear();
  AppendPictureFolder(paths, isDvi, text);
  out.Write(text);
}

void WritePlotBlocks(ScriptWriter& out, const CasePaths& paths,
                     const std::vector<std::string>& pedigreeNames) {
  std::string text;
  // The first name belongs to ped1 and affected1, so the names must be in the order in which the
  // statements number their pedigrees.
  for (std::size_t i = 0; i < pedigreeNames.size(); ++i)
    AppendPlotBlock(paths.fileBase, pedigreeNames[i], i + 1, text);
  out.Write(text);
}

}  // namespace

void WriteCaseSection(ScriptWriter& out, std::size_t number, std::size_t total,
                      const CasePaths& paths, bool isDvi,
                      std::string_view statements,
                      const std::vector<std::string>& pedigreeNames) {
  WriteCaseStart(out, number, total, paths, isDvi);
  out.Write(statements);
  out.Write("\n");
  WritePlotBlocks(out, paths, pedigreeNames);
}

void WriteCaseSection(ScriptWriter& out, std::size_t number, std::size_t total,
                      const CasePaths& paths, const CaseContent& content,
                      std::size_t* drawingBegin) {
  WriteCaseStart(out, number, total, paths, content.isDvi(), drawingBegin);
  content.WriteStatements(out);
  out.EndLine();
  WritePlotBlocks(out, paths, content.pedigreeNames());
}

}  // namespace quillfern
