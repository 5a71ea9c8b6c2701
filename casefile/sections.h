// The sections that every case file has after its header. Internal to the
// conversion; each reads from the reader's position and rejects through
// "*rejection".
#ifndef QUILLFERN_CASEFILE_SECTIONS_H_
#define QUILLFERN_CASEFILE_SECTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "casefile/case_reader.h"
#include "casefile/rejection.h"

namespace quillfern {

struct Persons {
  std::vector<std::string> names;
  std::vector<std::int32_t> sexes;  // 1 male, 2 female
  std::string quotedNames;          // each quoted for R, joined by ","
  std::string quotedSexes;          // "male" or "female" quoted, joined
};

// Records "reason" at the reader's current line and returns false, so that
// a failed read can be passed up in one statement.
bool Reject(const CaseReader& reader, RejectReason reason,
            Rejection* rejection);

// The reason for a failed number read: the end of the file, or a bad value.
bool RejectNumber(const CaseReader& reader, Rejection* rejection);

// The reason for a failed line read (only the end of the file fails one).
bool RejectLine(const CaseReader& reader, Rejection* rejection);

// Reads a name line and takes its enclosed text. An empty line rejects.
bool ReadNameLine(CaseReader& reader, std::string* name, Rejection* rejection);

// Reads the persons section; "affectedList" gets "1" or "0" per person.
bool ReadPersonsSection(CaseReader& reader, bool isDvi, Persons* persons,
                        std::string& affectedList, Rejection* rejection);

// Reads the common relations and the pedigrees, appending each pedigree's
// statements as soon as it has been read. A bad parent number or statements
// beyond kMaxStatementsSize reject an ordinary case only: a DVI case drops
// these statements later and does not build them.
bool ReadRelationsAndPedigrees(CaseReader& reader, const Persons& persons,
                               const std::string& affectedList, bool isDvi,
                               std::vector<std::string>& pedigreeNames,
                               std::string& statements, Rejection* rejection);

}  // namespace quillfern

#endif  // QUILLFERN_CASEFILE_SECTIONS_H_
