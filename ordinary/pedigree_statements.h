// R statements of the pedigrees of an ordinary case.
#ifndef QUILLFERN_ORDINARY_PEDIGREE_STATEMENTS_H_
#define QUILLFERN_ORDINARY_PEDIGREE_STATEMENTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "casefile/relation.h"

namespace quillfern {

// Appends "ped<k> <- KestrovaPedigree(...)" and "affected<k> <- c(...)" for
// one pedigree. Parents are placed from "commonRelations" first, then from
// "pedigreeRelations", each in file order: a female parent takes the free
// mother's place, any other parent (or a female one once the mother is
// known) the free father's place, further parents are ignored. Every person
// with exactly one parent adds a ",0" to "pedigreeAffected".
//
// Returns false, before indexing any person table with it, when a relation
// whose child is a person names a parent that is not (negative, or at least
// the number of persons); "statements" may then hold a partial text.
// Returns false as well, with "*tooLarge" set when given, when the
// definition would make "statements" longer than kMaxStatementsSize; it then
// stops without appending, at a cost bounded by that size.
// Runs in time linear in persons plus relations.
bool AppendPedigreeDefinition(int k,
                              const std::vector<std::string>& personNames,
                              const std::vector<std::int32_t>& personSexes,
                              const std::string& quotedNames,
                              const std::string& quotedSexes,
                              const std::vector<Relation>& commonRelations,
                              const std::vector<Relation>& pedigreeRelations,
                              std::string& pedigreeAffected,
                              std::string& statements,
                              bool* tooLarge = nullptr);

// The most statements one case may have. A small case file can ask for far
// more (every pedigree repeats every person, and a long name may be given as
// the parent of many), so without a limit it could exhaust the memory; a
// case this large could not be drawn in any useful time anyway.
inline constexpr std::size_t kMaxStatementsSize = std::size_t{256} << 20;

// The common relations that can change a pedigree definition: for every
// child who is a person, the parents that the common relations place, in
// file order, and the first parent who is not a person. In place of all the
// common relations they give AppendPedigreeDefinition the same result and
// the same text, and there are at most three per person, so that a case with
// many common relations and many pedigrees does not cost their product.
std::vector<Relation> EffectiveCommonRelations(
    const std::vector<std::int32_t>& personSexes,
    const std::vector<Relation>& commonRelations);

// Appends "pedigrees <- list(ped1,...,pedK)".
void AppendPedigreeList(int pedigreeCount, std::string& statements);

}  // namespace quillfern

#endif  // QUILLFERN_ORDINARY_PEDIGREE_STATEMENTS_H_
