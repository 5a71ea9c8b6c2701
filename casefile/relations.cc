#include <cstdint>
#include <string>
#include <vector>

#include "casefile/sections.h"

namespace quillfern {

namespace {

bool ReadRelation(CaseReader& reader, Relation* relation,
                  Rejection* rejection) {
  // The parent's line comes before the child's. A failed parent stops the read there, so the
  // rejection is worked out from the reader as that failure left it.
  if (!reader.ReadNumberLine(&relation->parent) ||
      !reader.ReadNumberLine(&relation->child)) {
    return RejectNumber(reader, rejection);
  }
  return true;
}

}  // namespace

bool ReadRelationsAndPedigrees(CaseReader& reader,
                               std::vector<std::string>& pedigreeNames,
                               PedigreeSink* sink, Rejection* rejection) {
  std::string_view ignored;
  for (int i = 0; i < 3; ++i) {
    if (!reader.ReadLine(&ignored)) return RejectLine(reader, rejection);
  }

  std::int32_t commonCount = 0;
  if (!reader.ReadNumberLine(&commonCount))
    return RejectNumber(reader, rejection);
  // Handed over as read, never held: they would be a large case's largest
  // list while the sink places them.
  if (sink) sink->StartCommonRelations();
  for (std::int32_t i = 0; i < commonCount; ++i) {
    Relation relation;
    if (!ReadRelation(reader, &relation, rejection)) return false;
    if (sink) sink->TakeCommonRelation(relation);
  }
  if (sink) sink->EndCommonRelations();

  std::int32_t pedigreeCount = 0;
  if (!reader.ReadNumberLine(&pedigreeCount))
    return RejectNumber(reader, rejection);
  std::vector<Relation> pedigreeRelations;
  for (std::int32_t k = 1; k <= pedigreeCount; ++k) {
    pedigreeRelations.clear();

    std::string_view name;
    if (!reader.ReadLine(&ignored)) return RejectLine(reader, rejection);
    if (!ReadNameLine(reader, &name, rejection)) return false;
    pedigreeNames.emplace_back(name);

    std::int32_t firstCount = 0;
    std::int32_t secondCount = 0;
    if (!reader.ReadNumberLine(&firstCount) ||
        !reader.ReadNumberLine(&secondCount)) {
      return RejectNumber(reader, rejection);
    }
    if (std::int64_t{firstCount} + secondCount > 0)
      return Reject(reader, RejectReason::kPedigreeCounts, rejection);

    std::int32_t relationCount = 0;
    if (!reader.ReadNumberLine(&relationCount))
      return RejectNumber(reader, rejection);
    for (std::int32_t i = 0; i < relationCount; ++i) {
      Relation relation;
      if (!ReadRelation(reader, &relation, rejection)) return false;
      if (sink) pedigreeRelations.push_back(relation);
    }

    if (sink) {
      const RejectReason reason = sink->TakePedigree(k, pedigreeRelations);
      if (reason != RejectReason::kNone)
        return Reject(reader, reason, rejection);
    }
  }
  return true;
}

}  // namespace quillfern
