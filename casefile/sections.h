// The sections that every case file has after its header. Internal to the
// conversion; each reads from the reader's position and rejects through
// "*rejection".
#ifndef QUILLFERN_CASEFILE_SECTIONS_H_
#define QUILLFERN_CASEFILE_SECTIONS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "casefile/case_reader.h"
#include "casefile/relation.h"
#include "casefile/rejection.h"
#include "casefile/text_out.h"

namespace quillfern {

// The persons of a case in the form the statements take them: each name
// quoted for R once, however many pedigrees repeat it.
struct Persons {
  std::vector<std::uint8_t> sexes;  // 1 male, 2 female
  std::string quotedNames;          // each quoted for R, joined by ","
  // Where each quoted name ends in "quotedNames"; the next one starts one
  // byte (the comma) later. 32 bits are enough: Add() refuses names that
  // would need more.
  std::vector<std::uint32_t> quotedNameEnds;
  // The bytes of the sex vector's contents ("male" or "female" quoted,
  // joined by ","), which WriteQuotedSexes() makes from "sexes" each time
  // rather than holding them.
  std::size_t quotedSexesSize = 0;
  bool nameHoldsNul = false;  // a name holds a NUL byte

  std::size_t size() const { return sexes.size(); }
  // Person "i"'s name as quoted for R.
  std::string_view QuotedName(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : quotedNameEnds[i - 1] + 1;
    return std::string_view(quotedNames)
        .substr(start, quotedNameEnds[i] - start);
  }
  // Empties it, keeping the space for the next case.
  void Clear() {
    sexes.clear();
    quotedNames.clear();
    quotedNameEnds.clear();
    quotedSexesSize = 0;
    nameHoldsNul = false;
  }
  // Writes the sex vector's contents: "male" or "female" quoted, per
  // person, joined by ",".
  void WriteQuotedSexes(TextOut& out) const;
  // Adds a person at the end. Throws std::bad_alloc, as running out of
  // memory would, once the quoted names pass 4 GiB: no pedigree of such a
  // case could be written within any sensible limit.
  void Add(std::string_view name, std::int32_t sex);
};

// Records "reason" at the line of the reader's last read (what was read, or
// where a read failed) and returns false, so that a failed read can be
// passed up in one statement.
bool Reject(const CaseReader& reader, RejectReason reason,
            Rejection* rejection);

// The reason for a failed number read: the end of the file, or a bad value.
bool RejectNumber(const CaseReader& reader, Rejection* rejection);

// The reason for a failed line read (only the end of the file fails one).
bool RejectLine(const CaseReader& reader, Rejection* rejection);

// Reads a name line and takes its enclosed text. An empty line rejects.
bool ReadNameLine(CaseReader& reader, std::string* name, Rejection* rejection);
// The same as a view of the reader's bytes.
bool ReadNameLine(CaseReader& reader, std::string_view* name,
                  Rejection* rejection);

// Reads the persons section; "affectedList" gets "1" or "0" per person.
bool ReadPersonsSection(CaseReader& reader, bool isDvi, Persons* persons,
                        std::string& affectedList, Rejection* rejection);

// Receives the relations of an ordinary case's pedigrees as they are read,
// so that statements can be written without this module knowing them.
class PedigreeSink {
 public:
  virtual ~PedigreeSink() = default;
  // The common relations before the first pedigree, one at a time in file
  // order as they are read, between StartCommonRelations() and
  // EndCommonRelations() (both called once, even for none).
  virtual void StartCommonRelations() = 0;
  virtual void TakeCommonRelation(const Relation& relation) = 0;
  virtual void EndCommonRelations() = 0;
  // Pedigree "k" (from 1), right after it has been read: its own relations,
  // all of them; a relation that repeats a common one counts once, and
  // dropping it is the sink's part (it knows whether the repetition would
  // change anything, which spares keeping every common pair to compare). A
  // reason other than kNone rejects the case at the line reached.
  virtual RejectReason TakePedigree(
      int k, const std::vector<Relation>& pedigreeRelations) = 0;
};

// Reads the common relations and the pedigrees, handing each pedigree to
// "sink" as soon as it has been read; pedigree names go to "pedigreeNames".
// A null "sink" reads and checks the section only, as a DVI case needs.
bool ReadRelationsAndPedigrees(CaseReader& reader,
                               std::vector<std::string>& pedigreeNames,
                               PedigreeSink* sink, Rejection* rejection);

}  // namespace quillfern

#endif  // QUILLFERN_CASEFILE_SECTIONS_H_
