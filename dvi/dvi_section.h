// The DVI section of a case file: note blocks, then reference families,
// each turned into R statements that draw its pedigree.
#ifndef QUILLFERN_DVI_DVI_SECTION_H_
#define QUILLFERN_DVI_DVI_SECTION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "casefile/case_reader.h"
#include "casefile/rejection.h"

namespace quillfern {

struct FamilyPerson {
  std::string name;
  std::string sexWord;
  std::int32_t dataCount = 0;
  std::int32_t father = -1;  // person index in the family, or -1
  std::int32_t mother = -1;
};

struct ReferenceFamily {
  std::string name;  // as read: begins with the blank after the label word
  std::vector<FamilyPerson> persons;  // file persons, then the missing person
};

// Reads the DVI section from "reader" (positioned on the line after the
// pedigrees section) and replaces "statements" with the blocks of all
// families; empties "pedigreeNames". True with one block per family, or with
// empty "statements" when the number of families is negative; false when it
// is 0 or the section cannot be read, and then "*rejection" (when given) says
// why and "statements" is empty. Time and memory are linear in the input.
bool ConvertDviSection(CaseReader& reader, std::string& statements,
                       std::vector<std::string>& pedigreeNames,
                       Rejection* rejection);

// Reads one family block into "*family", replacing what it held: the file's
// persons, then the missing person, with parents linked from the relations of
// the second pedigree. False when the file ends, a required number is
// malformed, a name line has nothing after its label word, or a relation
// names a parent who is not in the family; "*rejection" then says why. A
// relation whose child is not in the family is ignored.
bool ReadReferenceFamily(CaseReader& reader, ReferenceFamily* family,
                         Rejection* rejection);

// Appends the R block of one family (comments, vectors, pedigree, picture).
// "family" is as ReadReferenceFamily leaves it: the missing person last, and
// every father and mother either -1 or the index of a person of the family.
void AppendFamilyStatements(const ReferenceFamily& family,
                            std::string& statements);

}  // namespace quillfern

#endif  // QUILLFERN_DVI_DVI_SECTION_H_
