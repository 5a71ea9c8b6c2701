#include <array>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

#include "casefile/r_text.h"
#include "casefile/sections.h"

namespace quillfern {

namespace {

std::string_view QuotedSex(std::int32_t sex) {
  return sex == kMale ? "\"male\"" : "\"female\"";
}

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
  if (!reader.SkipWordLine()) return RejectLine(reader, rejection);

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
    ++quotedSexesSize;
  }
  AppendQuotedForR(name, quotedNames);
  if (quotedNames.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::bad_alloc();
  quotedNameEnds.push_back(static_cast<std::uint32_t>(quotedNames.size()));
  sexes.push_back(static_cast<std::uint8_t>(sex));
  quotedSexesSize += QuotedSex(sex).size();
  if (name.find('\0') != std::string_view::npos) nameHoldsNul = true;
}

void Persons::WriteQuotedSexes(TextOut& out) const {
  // Eight persons at a time, from a table of the 256 texts that eight
  // persons can give (each entry led by its comma): a case of many persons
  // writes its sex vector once per pedigree.
  static const std::array<std::string, 256> kEightSexes = [] {
    std::array<std::string, 256> table;
    for (unsigned key = 0; key < 256; ++key) {
      for (unsigned b = 0; b < 8; ++b) {
        table[key] += ',';
        table[key] += QuotedSex((key >> b) & 1 ? kMale : kFemale);
      }
    }
    return table;
  }();
  const std::size_t count = sexes.size();
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    unsigned key = 0;
    for (unsigned b = 0; b < 8; ++b)
      key |= static_cast<unsigned>(sexes[i + b] == kMale) << b;
    out.Append(std::string_view(kEightSexes[key]).substr(i == 0 ? 1 : 0));
  }
  for (; i < count; ++i) {
    if (i > 0) out.Append(',');
    out.Append(QuotedSex(sexes[i]));
  }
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
