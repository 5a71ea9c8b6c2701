// R statements of the pedigrees of an ordinary case.
#ifndef QUILLFERN_ORDINARY_PEDIGREE_STATEMENTS_H_
#define QUILLFERN_ORDINARY_PEDIGREE_STATEMENTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "casefile/rejection.h"
#include "casefile/relation.h"
#include "casefile/sections.h"
#include "casefile/text_out.h"

namespace quillfern {

// The statements one case may have unless the caller chooses otherwise. A
// small case file can ask for far more (every pedigree repeats every person,
// and a long name may be given as the parent of many); a case this large
// could not be drawn in any useful time anyway.
inline constexpr std::size_t kMaxStatementsSize = std::size_t{256} << 20;

// The pedigree definitions of an ordinary case. Each pedigree is checked
// and measured as soon as it has been read, and kept as its own relations
// only; the statements are written once the whole case has been read, so a
// case rejected anywhere writes nothing. Memory is linear in persons plus
// relations, whatever their product with the number of pedigrees.
//
// For pedigree k, Write() gives "ped<k> <- KestrovaPedigree(...)" and
// "affected<k> <- c(...)". Parents are placed from the common relations
// first, then from the pedigree's own, each in file order: a female parent
// takes the free mother's place, any other parent (or a female one once the
// mother is known) the free father's place, further parents are ignored.
// Every person with exactly one parent adds a ",0" to the affected vector.
class PedigreeDefinitions {
 public:
  // "persons" and "affectedList" (one "1" or "0" per person, joined by ",")
  // must outlive this object and stay unchanged.
  PedigreeDefinitions(const Persons& persons, const std::string& affectedList);

  PedigreeDefinitions(const PedigreeDefinitions&) = delete;
  PedigreeDefinitions& operator=(const PedigreeDefinitions&) = delete;

  // Starts over for a case whose persons have just been read, keeping the
  // space of the case before: no pedigree, no common relation.
  void Reset();

  // The relations common to all pedigrees, once, before the first pedigree.
  void SetCommonRelations(const std::vector<Relation>& commonRelations);
  // The same one relation at a time, in file order, as they are read, so
  // that they are never held as a list: StartCommonRelations(), then
  // AddCommonRelation() for each, then EndCommonRelations().
  void StartCommonRelations();
  void AddCommonRelation(const Relation& r);
  void EndCommonRelations();

  // Adds the next pedigree, given its own relations; one that repeats a
  // common relation is taken once only. Going through the
  // persons in order, the first of these ends it and the pedigree is not
  // added: a person whose parent (in the common relations or its own) is not
  // a person (negative, or at least the number of persons) gives kBadParent;
  // the definitions growing beyond "maxSize" bytes gives kTooLarge.
  // Otherwise kNone. Time linear in persons plus relations.
  RejectReason Add(const std::vector<Relation>& pedigreeRelations,
                   std::size_t maxSize);

  int count() const { return static_cast<int>(ownEnds_.size()); }

  // About the bytes its lists hold on to, filled or not.
  std::size_t capacityBytes() const {
    return common_.capacity() * sizeof(Parents) +
           undo_.capacity() * sizeof(Undo) +
           own_.capacity() * sizeof(Relation) +
           ownEnds_.capacity() * sizeof(std::size_t);
  }

  // The bytes Write() gives, counting each line end as one byte.
  std::size_t size() const;

  // Writes every definition, then "pedigrees <- list(ped1,...,pedK)".
  void Write(TextOut& out) const;

 private:
  struct Parents {
    std::int32_t father = -1;
    std::int32_t mother = -1;
  };

  // What one person's entries add to the two parent lists and the
  // affected vector, separators apart.
  std::size_t EntriesSize(const Parents& parents) const;
  // Places a pedigree's own relations [own, ownEnd) into "common_", on top
  // of the common relations, noting what they replace so that TakeOut()
  // can restore it: a pedigree changes the few persons its own relations
  // name, so neither a copy of the placement nor a pass over all persons is
  // needed. Adds to "*entriesSize" and "*oneParent" what the placement
  // changes in EntriesSize() and in the number of one-parent persons.
  void PlaceOwn(const Relation* own, const Relation* ownEnd,
                std::size_t* entriesSize, std::size_t* oneParent) const;
  void TakeOut() const;
  // Writes the fathers or the mothers ("side") of "placed", joined by ",",
  // "NA" where there is none.
  void WriteParents(const std::vector<Parents>& placed,
                    std::int32_t Parents::*side, TextOut& out) const;
  // Whether "r" (parent and child both persons) repeats a common relation
  // in a way that placing it again would change: its parent is female and
  // already the child's common mother, whose father's place it would take.
  // Any other repetition of a common relation finds its places taken (the
  // common pass filled the father's place of a male parent, and both places
  // of a female one that it did not make the mother) and changes nothing,
  // so no common pair needs to be kept for comparing.
  bool RepeatsCommonMother(const Relation& r) const;
  // Places "r" (parent and child both persons) into "placed".
  void PlaceOne(const Relation& r, std::vector<Parents>& placed) const;
  bool IsPerson(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < persons_.size();
  }

  struct Undo {
    std::int32_t child;
    Parents parents;
  };

  const Persons& persons_;
  const std::string& affectedList_;
  // Placed by the common relations; a pedigree's own relations are placed
  // into it and taken out again by Add() and Write() alike, which is why it
  // is mutable: as the largest list of a huge case, it is held once.
  mutable std::vector<Parents> common_;
  mutable std::vector<Undo> undo_;  // what PlaceOwn() replaced, in order
  // EntriesSize() summed over the common placement, and its number of
  // one-parent persons.
  std::size_t commonEntriesSize_ = 0;
  std::size_t commonOneParent_ = 0;
  // The first child with a parent that is not a person, in the common
  // relations; the number of persons when there is none.
  std::size_t commonBadChild_ = 0;
  // Every pedigree's own relations that place a parent, back to back.
  std::vector<Relation> own_;
  std::vector<std::size_t> ownEnds_;
  std::size_t definitionsSize_ = 0;
};

// Appends "pedigrees <- list(ped1,...,pedK)".
void AppendPedigreeList(int pedigreeCount, std::string& statements);

}  // namespace quillfern

#endif  // QUILLFERN_ORDINARY_PEDIGREE_STATEMENTS_H_
