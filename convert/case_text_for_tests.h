// Builds case-file text for tests, so that each test states only the parts
// of a case that matter to it.
#ifndef QUILLFERN_CONVERT_CASE_TEXT_FOR_TESTS_H_
#define QUILLFERN_CONVERT_CASE_TEXT_FOR_TESTS_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/case_file.h"

namespace quillfern::testing {

// "text" with every line feed preceded by a carriage return, as the command
// script and files from Windows have their line ends.
inline std::string WithCrLf(std::string_view text) {
  std::string result;
  result.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

// A paternity case in the newer layout: the mother, the child and the
// alleged father "AF"; the child's mother holds in both pedigrees, and in
// the first AF is the father.
inline std::string PaternityCase(const std::string& first = "H1: Father",
                                 const std::string& second = "H2: Unrelated") {
  return "#Output from the kinship program\n"
         "Case A\n"
         "3.0\n"
         "\"Paternity case, three samples received\"\n"
         "3\n"
         "\"Mother\"\n"
         "Person 1\n"
         "0 (Consider dropouts)\n"
         "Blood\n"
         "#FALSE#\n"
         "1 (Peak heights)\n"
         "1\n15\n16\n"
         "\"Child\"\n"
         "Person 2\n"
         "0 (Consider dropouts)\n"
         "Buccal\n"
         "#TRUE#\n"
         "1 (Peak heights)\n"
         "1\n15\n17\n"
         "\"AF\"\n"
         "Person 3\n"
         "0 (Consider dropouts)\n"
         "Blood\n"
         "#TRUE#\n"
         "1 (Peak heights)\n"
         "1\n17\n18\n"
         "Relations\n"
         "---\n"
         "Common\n"
         "1\n"
         "0\n1\n"
         "2\n"
         "Pedigree 1\n"
         "\"" +
         first +
         "\"\n"
         "0\n0\n"
         "1\n"
         "2 (Direct)\n1\n"
         "Pedigree 2\n"
         "\"" +
         second +
         "\"\n"
         "0\n0\n"
         "0\n";
}

// The statements of PaternityCase(), whatever its pedigree names.
inline constexpr std::string_view kPaternityStatements =
    "ped1 <- KestrovaPedigree(id=c(\"Mother\",\"Child\",\"AF\"), "
    "dadid=c(NA,\"AF\",NA), momid=c(NA,\"Mother\",NA), "
    "sex=c(\"female\",\"male\",\"male\"))\n"
    "affected1 <- c(1,1,1)\n"
    "ped2 <- KestrovaPedigree(id=c(\"Mother\",\"Child\",\"AF\"), "
    "dadid=c(NA,NA,NA), momid=c(NA,\"Mother\",NA), "
    "sex=c(\"female\",\"male\",\"male\"))\n"
    "affected2 <- c(1,1,1,0)\n"
    "pedigrees <- list(ped1,ped2)\n";

// Everything one conversion hands back.
struct Conversion {
  bool ok = false;
  std::vector<std::string> pedigreeNames;
  std::string affectedList;
  std::string statements;
  bool isDvi = false;
  Rejection rejection;
};

inline Conversion Convert(const std::string& bytes) {
  Conversion c;
  c.ok = ConvertCaseText(bytes, c.pedigreeNames, c.affectedList, c.statements,
                         &c.isDvi, &c.rejection);
  return c;
}

struct TestPerson {
  std::string name;
  bool male = false;
  int blocks = 0;
};

struct TestPedigree {
  std::string name;
  std::vector<std::pair<int, int>> relations;  // (parent, child)
  int firstCount = 0;
  int secondCount = 0;
};

// A person record: name line, ignored line, number, word, sex line, block
// count, three value lines per block.
inline std::string PersonRecord(const TestPerson& person) {
  std::string text = "\"" + person.name + "\"\n";
  text += "Stain and reference data\n";
  text += "15 (Consider dropouts)\n";
  text += "Identifiler\n";
  text += person.male ? "#TRUE#\n" : "#FALSE#\n";
  text += std::to_string(person.blocks) + " (Peak heights)\n";
  for (int b = 0; b < person.blocks; ++b) {
    text += std::to_string(b + 1) + "\n12 1200\n14 980\n";
  }
  return text;
}

inline std::string PersonsSection(const std::vector<TestPerson>& persons) {
  std::string text = std::to_string(persons.size()) + "\n";
  for (const TestPerson& person : persons) text += PersonRecord(person);
  return text;
}

inline std::string RelationsSection(
    const std::vector<std::pair<int, int>>& common,
    const std::vector<TestPedigree>& pedigrees) {
  std::string text = "Relations\nCommon to all hypotheses\n--\n";
  text += std::to_string(common.size()) + "\n";
  for (auto [parent, child] : common)
    text += std::to_string(parent) + "\n" + std::to_string(child) + "\n";
  text += std::to_string(pedigrees.size()) + "\n";
  for (const TestPedigree& pedigree : pedigrees) {
    text += "Hypothesis\n";
    text += "\"" + pedigree.name + "\"\n";
    text += std::to_string(pedigree.firstCount) + "\n";
    text += std::to_string(pedigree.secondCount) + "\n";
    text += std::to_string(pedigree.relations.size()) + "\n";
    for (auto [parent, child] : pedigree.relations) {
      text += std::to_string(parent) + " (Direct)\n";
      text += std::to_string(child) + "\n";
    }
  }
  return text;
}

// Header line, ignored line, version line and case notes of the newer
// layout.
inline std::string NewerHeader(const std::string& version = "3.0.2") {
  return "#Output from the kinship program\nCase export\n" + version +
         "\n\"Notes on the case\nsecond line of notes\"\n";
}

inline std::string OrdinaryCase(const std::vector<TestPerson>& persons,
                                const std::vector<std::pair<int, int>>& common,
                                const std::vector<TestPedigree>& pedigrees) {
  return NewerHeader() + PersonsSection(persons) +
         RelationsSection(common, pedigrees);
}

}  // namespace quillfern::testing

#endif  // QUILLFERN_CONVERT_CASE_TEXT_FOR_TESTS_H_
