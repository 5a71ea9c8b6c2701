#include "ordinary/pedigree_statements.h"

#include <cstddef>
#include <string_view>

#include "casefile/r_text.h"

namespace quillfern {

namespace {

// The parents of every child in placement order (common relations first,
// then the pedigree's own, each in file order), grouped by child with a
// counting sort so that placing all persons costs one pass.
class ParentIndex {
 public:
  ParentIndex(std::size_t personCount, const std::vector<Relation>& first,
              const std::vector<Relation>& second)
      : offsets_(personCount + 1, 0) {
    auto count = [&](const std::vector<Relation>& relations) {
      for (const Relation& r : relations)
        if (IsPerson(r.child, personCount)) ++offsets_[r.child + 1];
    };
    count(first);
    count(second);
    for (std::size_t i = 1; i < offsets_.size(); ++i)
      offsets_[i] += offsets_[i - 1];
    parents_.resize(offsets_.back());
    std::vector<std::size_t> next(offsets_.begin(), offsets_.end() - 1);
    auto fill = [&](const std::vector<Relation>& relations) {
      for (const Relation& r : relations)
        if (IsPerson(r.child, personCount))
          parents_[next[r.child]++] = r.parent;
    };
    fill(first);
    fill(second);
  }

  const std::int32_t* begin(std::size_t child) const {
    return parents_.data() + offsets_[child];
  }
  const std::int32_t* end(std::size_t child) const {
    return parents_.data() + offsets_[child + 1];
  }

  static bool IsPerson(std::int32_t index, std::size_t personCount) {
    return index >= 0 && static_cast<std::size_t>(index) < personCount;
  }

 private:
  std::vector<std::size_t> offsets_;
  std::vector<std::int32_t> parents_;
};

}  // namespace

bool AppendPedigreeDefinition(int k,
                              const std::vector<std::string>& personNames,
                              const std::vector<std::int32_t>& personSexes,
                              const std::string& quotedNames,
                              const std::string& quotedSexes,
                              const std::vector<Relation>& commonRelations,
                              const std::vector<Relation>& pedigreeRelations,
                              std::string& pedigreeAffected,
                              std::string& statements, bool* tooLarge) {
  const std::size_t personCount = personNames.size();
  const ParentIndex parents(personCount, commonRelations, pedigreeRelations);
  // The statements with this definition's texts apart from the parent
  // lists and the affected entries, which grow below.
  const std::size_t knownSize =
      statements.size() + quotedNames.size() + quotedSexes.size();
  if (tooLarge) *tooLarge = false;

  std::string fatherList;
  std::string motherList;
  for (std::size_t i = 0; i < personCount; ++i) {
    bool motherFound = false;
    bool fatherFound = false;
    if (i > 0) {
      motherList += ',';
      fatherList += ',';
    }
    for (const std::int32_t* p = parents.begin(i); p != parents.end(i); ++p) {
      if (!ParentIndex::IsPerson(*p, personCount)) return false;
      if (personSexes[*p] == kFemale && !motherFound) {
        AppendQuotedForR(personNames[*p], motherList);
        motherFound = true;
      } else if (!fatherFound) {
        AppendQuotedForR(personNames[*p], fatherList);
        fatherFound = true;
      }
    }
    if (!motherFound) motherList += "NA";
    if (!fatherFound) fatherList += "NA";
    if (motherFound != fatherFound) pedigreeAffected += ",0";
    // Stop as soon as the limit is certainly passed, so that a case asking
    // for far more costs no more than the limit.
    if (knownSize + fatherList.size() + motherList.size() +
            pedigreeAffected.size() >
        kMaxStatementsSize) {
      if (tooLarge) *tooLarge = true;
      return false;
    }
  }

  const std::string number = std::to_string(k);
  const std::string_view pieces[] = {
      "ped",         number,        " <- KestrovaPedigree(id=c(",
      quotedNames,   "), dadid=c(", fatherList,
      "), momid=c(", motherList,    "), sex=c(",
      quotedSexes,   "))\n",        "affected",
      number,        " <- c(",      pedigreeAffected,
      ")\n"};
  std::size_t size = statements.size();
  for (std::string_view piece : pieces) size += piece.size();
  if (size > kMaxStatementsSize) {
    if (tooLarge) *tooLarge = true;
    return false;
  }
  for (std::string_view piece : pieces) statements += piece;
  return true;
}

std::vector<Relation> EffectiveCommonRelations(
    const std::vector<std::int32_t>& personSexes,
    const std::vector<Relation>& commonRelations) {
  const std::size_t personCount = personSexes.size();
  struct Slots {
    bool mother = false;
    bool father = false;
    bool badParent = false;
  };
  std::vector<Slots> slots(personCount);
  std::vector<Relation> effective;
  for (const Relation& r : commonRelations) {
    if (!ParentIndex::IsPerson(r.child, personCount)) continue;
    Slots& slot = slots[r.child];
    if (!ParentIndex::IsPerson(r.parent, personCount)) {
      if (!slot.badParent) effective.push_back(r);
      slot.badParent = true;
    } else if (personSexes[r.parent] == kFemale && !slot.mother) {
      effective.push_back(r);
      slot.mother = true;
    } else if (!slot.father) {
      effective.push_back(r);
      slot.father = true;
    }
  }
  return effective;
}

void AppendPedigreeList(int pedigreeCount, std::string& statements) {
  statements += "pedigrees <- list(";
  for (int j = 1; j <= pedigreeCount; ++j) {
    if (j > 1) statements += ',';
    statements += "ped";
    statements += std::to_string(j);
  }
  statements += ")\n";
}

}  // namespace quillfern
