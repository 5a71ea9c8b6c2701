#include <string>

#include "casefile/r_text.h"
#include "casefile/sections.h"

namespace quillfern {

namespace {

// The person record, apart from its data blocks. The counts are untrusted:
// nothing is reserved by them, and a count larger than the file simply runs
// into the end of the file.
bool ReadPerson(CaseReader& reader, bool first, Persons* persons,
                std::string& affectedList, Rejection* rejection) {
  std::string_view name;
  if (!ReadNameLine(reader, &name, rejection)) return false;
  if (!first) affectedList += ',';

  std::string_view ignored;
  std::int32_t number = 0;
  if (!reader.ReadLine(&ignored)) return RejectLine(reader, rejection);
  if (!reader.ReadNumberLine(&number)) return RejectNumber(reader, rejection);
  if (!reader.ReadWordLine(&ignored)) return RejectLine(reader, rejection);

  std::string_view sexLine;
  if (!reader.ReadLine(&sexLine)) return RejectLine(reader, rejection);
  persons->Add(name, sexLine == "#TRUE#" ? kMale : kFemale);

  std::int32_t blockCount = 0;
  if (!reader.ReadNumberLine(&blockCount))
    return RejectNumber(reader, rejection);
  affectedList += blockCount > 0 ? '1' : '0';
  for (std::int64_t i = 0; i < std::int64_t{blockCount} * 3; ++i) {
    if (!reader.ReadNumberLine(&number)) return RejectNumber(reader, rejection);
  }
  return true;
}

}  // namespace

void Persons::Add(std::string_view name, std::int32_t sex) {
  if (!sexes.empty()) {
    quotedNames += ',';
    quotedSexes += ',';
  }
  AppendQuotedForR(name, quotedNames);
  quotedNameEnds.push_back(quotedNames.size());
  sexes.push_back(sex);
  quotedSexes += sex == kMale ? "\"male\"" : "\"female\"";
  if (name.find('\0') != std::string_view::npos) nameHoldsNul = true;
}

bool ReadPersonsSection(CaseReader& reader, bool isDvi, Persons* persons,
                        std::string& affectedList, Rejection* rejection) {
  std::int32_t personCount = 0;
  if (!reader.ReadNumberLine(&personCount)) {
    // Where no count can be read an ordinary case has no persons; a DVI case
    // cannot be read on either.
    return isDvi ? RejectNumber(reader, rejection)
                 : Reject(reader, RejectReason::kNoPersons, rejection);
  }
  if (personCount == 0 && !isDvi)
    return Reject(reader, RejectReason::kNoPersons, rejection);
  for (std::int32_t i = 0; i < personCount; ++i) {
    if (!ReadPerson(reader, i == 0, persons, affectedList, rejection))
      return false;
  }
  return true;
}

}  // namespace quillfern
