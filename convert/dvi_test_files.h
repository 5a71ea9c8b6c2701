// Case-file text for the DVI tests: a complete DVI case up to its DVI
// section, and family blocks built from a few values.
#ifndef QUILLFERN_CONVERT_DVI_TEST_FILES_H_
#define QUILLFERN_CONVERT_DVI_TEST_FILES_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillfern::testing_files {

// Header, case notes, one person with one data block, and one pedigree, so
// that the ordinary sections leave statements and a pedigree name behind for
// the DVI section to drop.
inline constexpr std::string_view kDviCaseHead =
    "#Output file of a kinship case\n"
    "Written for a test\n"
    "3.0 (DVI)\n"
    "\"Case notes that run\n"
    "over two lines\"\n"
    "1\n"
    "\"Ola\"\n"
    "ignored\n"
    "0 (Consider dropouts)\n"
    "word\n"
    "#TRUE#\n"
    "1 (Peak heights)\n"
    "5\n"
    "15\n"
    "16\n"
    "ignored\n"
    "ignored\n"
    "ignored\n"
    "0\n"
    "1\n"
    "ignored\n"
    "\"Hypothesis\"\n"
    "0\n"
    "0\n"
    "0\n";

inline std::string DviCase(std::string_view dviSection) {
  return std::string(kDviCaseHead) + std::string(dviSection);
}

struct PersonText {
  std::string name;
  std::string sexWord;
  int dataCount = 0;
};

using RelationText = std::pair<std::string, std::string>;  // parent, child
using PedigreeText = std::vector<RelationText>;

// One family block; "name" is written after "Name:" and one blank.
inline std::string FamilyText(const std::string& name,
                              const std::vector<PersonText>& persons,
                              const std::vector<PedigreeText>& pedigrees) {
  std::string text = "Family\nName: " + name +
                     "\nPersons\nCount: " + std::to_string(persons.size()) +
                     "\n";
  int number = 0;
  for (const PersonText& person : persons) {
    text += "Person " + std::to_string(++number) + "\nName: " + person.name +
            "\nSex: " + person.sexWord +
            "\nData\nGroups: " + std::to_string(person.dataCount) + "\n";
    for (int i = 0; i < person.dataCount; ++i)
      text += "Marker: M\nAllele: 1\nAllele: 2\n";
  }
  text += "Pedigrees\nCount: " + std::to_string(pedigrees.size()) + "\n";
  number = 0;
  for (const PedigreeText& pedigree : pedigrees) {
    const std::string p = std::to_string(++number);
    text += "Pedigree " + p + "\nName: P" + p +
            "\nRelations: " + std::to_string(pedigree.size()) + "\n";
    for (const auto& [parent, child] : pedigree)
      text += "Parent: " + parent + "\nChild: " + child + "\n";
  }
  return text;
}

// A DVI section with the marker first and the given families.
inline std::string FamiliesSection(const std::vector<std::string>& families) {
  std::string text =
      "[[Reference Families]]\nFamilies: " + std::to_string(families.size()) +
      "\n";
  for (const std::string& family : families) text += family;
  return text;
}

}  // namespace quillfern::testing_files

#endif  // QUILLFERN_CONVERT_DVI_TEST_FILES_H_
