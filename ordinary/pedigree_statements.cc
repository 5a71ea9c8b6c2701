#include "ordinary/pedigree_statements.h"

#include <algorithm>
#include <string_view>

namespace quillfern {

namespace {

// The fixed parts of a definition; Add() measures with the same texts that
// Write() writes.
constexpr std::string_view kPed = "ped";
constexpr std::string_view kId = " <- KestrovaPedigree(id=c(";
constexpr std::string_view kDadid = "), dadid=c(";
constexpr std::string_view kMomid = "), momid=c(";
constexpr std::string_view kSex = "), sex=c(";
constexpr std::string_view kPedEnd = "))";
constexpr std::string_view kAffected = "affected";
constexpr std::string_view kAffectedStart = " <- c(";
constexpr std::string_view kAffectedEnd = ")";
constexpr std::string_view kNoParent = "NA";
constexpr std::string_view kNoParentAfterComma = ",NA";
constexpr std::string_view kOneParentAffected = ",0";

// Zero counts as one digit, 9 gives 1 and 10 gives 2, matching the length of std::to_string() in
// Write().
std::size_t DecimalDigits(std::size_t n) {
  std::size_t digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

}  // namespace

PedigreeDefinitions::PedigreeDefinitions(const Persons& persons,
                                         const std::string& affectedList)
    : persons_(persons), affectedList_(affectedList) {
  SetCommonRelations({});
}

// Needed whenever the number of persons has changed: "common_" is indexed by any child that
// IsPerson() accepts, so it must have one element per person before a relation is placed.
void PedigreeDefinitions::Reset() {
  own_.clear();
  ownEnds_.clear();
  definitionsSize_ = 0;
  SetCommonRelations({});
}

void PedigreeDefinitions::SetCommonRelations(
    const std::vector<Relation>& commonRelations) {
  StartCommonRelations();
  for (const Relation& r : commonRelations) AddCommonRelation(r);
  EndCommonRelations();
}

void PedigreeDefinitions::StartCommonRelations() {
  common_.assign(persons_.size(), Parents{});
  commonBadChild_ = persons_.size();
}

void PedigreeDefinitions::AddCommonRelation(const Relation& r) {
  if (!IsPerson(r.child)) return;
  if (!IsPerson(r.parent)) {
    commonBadChild_ =
        std::min(commonBadChild_, static_cast<std::size_t>(r.child));
  } else {
    PlaceOne(r, common_);
  }
}

void PedigreeDefinitions::EndCommonRelations() {
  commonEntriesSize_ = 0;
  commonOneParent_ = 0;
  for (const Parents& parents : common_) {
    commonEntriesSize_ += EntriesSize(parents);
    commonOneParent_ += (parents.father < 0) != (parents.mother < 0);
  }
}

bool PedigreeDefinitions::RepeatsCommonMother(const Relation& r) const {
  return persons_.sexes[static_cast<std::size_t>(r.parent)] == kFemale &&
         common_[static_cast<std::size_t>(r.child)].mother == r.parent;
}

void PedigreeDefinitions::PlaceOne(const Relation& r,
                                   std::vector<Parents>& placed) const {
  Parents& parents = placed[static_cast<std::size_t>(r.child)];
  if (persons_.sexes[static_cast<std::size_t>(r.parent)] == kFemale &&
      parents.mother < 0) {
    parents.mother = r.parent;
  } else if (parents.father < 0) {
    parents.father = r.parent;
  }
}

// With no father and "F0" as mother this is 2 + 4 + 2 = 8 bytes: NA, the quoted name and the extra
// ",0".
std::size_t PedigreeDefinitions::EntriesSize(const Parents& parents) const {
  const bool oneParent = (parents.father < 0) != (parents.mother < 0);
  return (parents.father < 0 ? kNoParent.size()
                             : persons_.QuotedName(parents.father).size()) +
         (parents.mother < 0 ? kNoParent.size()
                             : persons_.QuotedName(parents.mother).size()) +
         (oneParent ? kOneParentAffected.size() : 0);
}

void PedigreeDefinitions::PlaceOwn(const Relation* own, const Relation* ownEnd,
                                   std::size_t* entriesSize,
                                   std::size_t* oneParent) const {
  undo_.clear();
  for (const Relation* r = own; r != ownEnd; ++r) {
    const Parents before = common_[static_cast<std::size_t>(r->child)];
    undo_.push_back({r->child, before});
    PlaceOne(*r, common_);
    // The size can shrink: a second parent with a one-letter name puts three bytes in place of
    // "NA" and ",0". The unsigned difference then wraps, and adding it to a total that includes
    // the earlier size wraps it back.
    const Parents& after = common_[static_cast<std::size_t>(r->child)];
    *entriesSize += EntriesSize(after) - EntriesSize(before);
    *oneParent += ((after.father < 0) != (after.mother < 0));
    *oneParent -= ((before.father < 0) != (before.mother < 0));
  }
}

// Must run after each PlaceOwn() and before the next, which clears "undo_" and would leave the old
// pedigree's parents in the common placement.
void PedigreeDefinitions::TakeOut() const {
  // Backwards, so that a person placed twice gets its first state back.
  for (auto u = undo_.rbegin(); u != undo_.rend(); ++u)
    common_[static_cast<std::size_t>(u->child)] = u->parents;
  undo_.clear();
}

RejectReason PedigreeDefinitions::Add(
    const std::vector<Relation>& pedigreeRelations, std::size_t maxSize) {
  const std::size_t personCount = persons_.size();
  std::size_t badChild = commonBadChild_;
  // Relations go into "own_" before the verdict is known; a refusal cuts the list back to this
  // length.
  const std::size_t ownStart = own_.size();
  for (const Relation& r : pedigreeRelations) {
    if (!IsPerson(r.child)) continue;
    if (!IsPerson(r.parent)) {
      badChild = std::min(badChild, static_cast<std::size_t>(r.child));
    } else if (!RepeatsCommonMother(r)) {
      own_.push_back(r);
    }
  }
  std::size_t entriesSize = commonEntriesSize_;
  std::size_t oneParent = commonOneParent_;
  // The pointers are taken only after the loop above, since push_back() may move the elements of
  // "own_".
  PlaceOwn(own_.data() + ownStart, own_.data() + own_.size(), &entriesSize,
           &oneParent);

  // The father and mother lists and the affected vector (one comma less
  // each than entries, the affected vector's own entries included).
  const std::size_t knownSize =
      definitionsSize_ + persons_.quotedNames.size() + persons_.quotedSexesSize;
  // Two lists with one comma less than persons each, so 6 for four persons. With no person the
  // unsigned subtraction would wrap.
  const std::size_t separators = personCount > 0 ? 2 * (personCount - 1) : 0;
  std::size_t listsSize = entriesSize + separators + affectedList_.size();
  RejectReason reason = RejectReason::kNone;
  if (badChild < personCount) {
    // Person by person, as the lists would grow: a bad parent counts only
    // once the persons before it have stayed within the limit.
    listsSize = affectedList_.size();
    for (std::size_t i = 0; i < personCount; ++i) {
      // Tested before this person's bytes are added, so a bad parent of person 0 wins over even
      // the smallest limit. As "badChild" is in range, the loop cannot end without a reason, and
      // its partial "listsSize" is never stored.
      if (i == badChild) {
        reason = RejectReason::kBadParent;
        break;
      }
      listsSize += EntriesSize(common_[i]) + (i > 0 ? 2 : 0);
      if (knownSize + listsSize > maxSize) {
        reason = RejectReason::kTooLarge;
        break;
      }
    }
  }
  // Not earlier, because the loop above reads this pedigree's parents from "common_".
  TakeOut();
  // Past the limit anywhere is past it at the end: which person passed it
  // first matters only against a bad parent, handled above.
  const std::size_t digits = DecimalDigits(ownEnds_.size() + 1);
  // The number appears twice, after "ped" and after "affected", and each lone 1 is a line end.
  // "knownSize" already holds the earlier definitions, so this is the new total and not an
  // increment.
  const std::size_t size = knownSize + listsSize + kPed.size() + digits +
                           kId.size() + kDadid.size() + kMomid.size() +
                           kSex.size() + kPedEnd.size() + 1 + kAffected.size() +
                           digits + kAffectedStart.size() +
                           kAffectedEnd.size() + 1;
  if (reason == RejectReason::kNone && size > maxSize)
    reason = RejectReason::kTooLarge;
  if (reason != RejectReason::kNone) {
    own_.resize(ownStart);
    return reason;
  }
  ownEnds_.push_back(own_.size());
  definitionsSize_ = size;
  return RejectReason::kNone;
}

void PedigreeDefinitions::WriteParents(const std::vector<Parents>& placed,
                                       std::int32_t Parents::*side,
                                       TextOut& out) const {
  // Most persons of a large case have no parent on either side: each run
  // of them is written whole.
  const std::size_t personCount = placed.size();
  std::size_t i = 0;
  while (i < personCount) {
    std::size_t runEnd = i;
    while (runEnd < personCount && placed[runEnd].*side < 0) ++runEnd;
    // For fathers {-1, -1, -1, 2} the run is three long: "NA", then ",NA" twice, then a comma and
    // the name of person 2. A later run follows a name, so each of its entries brings its own
    // comma.
    if (runEnd > i) {
      if (i == 0) out.Append(kNoParent);
      out.AppendRepeated(kNoParentAfterComma, runEnd - i - (i == 0 ? 1 : 0));
    }
    if (runEnd == personCount) break;
    if (runEnd > 0) out.Append(',');
    out.Append(
        persons_.QuotedName(static_cast<std::size_t>(placed[runEnd].*side)));
    i = runEnd + 1;
  }
}

std::size_t PedigreeDefinitions::size() const {
  std::string list;
  AppendPedigreeList(count(), list);
  return definitionsSize_ + list.size();
}

void PedigreeDefinitions::Write(TextOut& out) const {
  std::size_t ownStart = 0;
  for (std::size_t k = 0; k < ownEnds_.size(); ++k) {
    std::size_t entriesSize = 0;
    std::size_t oneParent = commonOneParent_;
    PlaceOwn(own_.data() + ownStart, own_.data() + ownEnds_[k], &entriesSize,
             &oneParent);
    ownStart = ownEnds_[k];
    const std::string number = std::to_string(k + 1);
    out.Append(kPed);
    out.Append(number);
    out.Append(kId);
    out.Append(persons_.quotedNames);
    out.Append(kDadid);
    WriteParents(common_, &Parents::father, out);
    out.Append(kMomid);
    WriteParents(common_, &Parents::mother, out);
    // Both lists read "common_", so the pedigree's parents stay in until the second is written.
    TakeOut();
    out.Append(kSex);
    persons_.WriteQuotedSexes(out);
    out.Append(kPedEnd);
    out.EndLine();
    out.Append(kAffected);
    out.Append(number);
    out.Append(kAffectedStart);
    out.Append(affectedList_);
    out.AppendRepeated(kOneParentAffected, oneParent);
    out.Append(kAffectedEnd);
    out.EndLine();
  }
  std::string list;
  AppendPedigreeList(count(), list);
  // EndLine() ends this line as it does the others, so the text must not bring its own.
  list.pop_back();  // the line feed
  out.Append(list);
  out.EndLine();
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
