// Builds case-file text for tests, so that each test states only the parts
// of a case that matter to it.
#ifndef QUILLFERN_CONVERT_CASE_TEXT_FOR_TESTS_H_
#define QUILLFERN_CONVERT_CASE_TEXT_FOR_TESTS_H_

#include <string>
#include <utility>
#include <vector>

#include "convert/case_file.h"

namespace quillfern::testing {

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
