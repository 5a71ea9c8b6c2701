// Why a case file did not convert. The batch run skips such a file; the
// command line reports the reason.
#ifndef QUILLFERN_CASEFILE_REJECTION_H_
#define QUILLFERN_CASEFILE_REJECTION_H_

#include <string>

namespace quillfern {

enum class RejectReason {
  kNone,
  kCannotOpen,         // missing, unreadable, or not a regular file
  kHeaderTooShort,     // header line shorter than 9 characters
  kHeaderNotOutput,    // header characters 2 to 7 are not "Output"
  kUnexpectedEnd,      // the file ends where more is required
  kBadNumber,          // a required whole number is missing or overflows
  kEmptyNameLine,      // a name line without any character
  kUnclosedNotes,      // case notes not closed before the end of the file
  kNoPersons,          // person count 0 in an ordinary case
  kPedigreeCounts,     // a pedigree's first and second counts add up above 0
  kBadParent,          // a relation names a parent that is not a person
  kNoFamilies,         // a DVI case with no reference families
  kUnknownParentName,  // a DVI relation names a parent not in the family
  kNulInText,          // a name holds a NUL byte, which no R string can hold
  kTooLarge,           // the statements would exceed the size allowed
  kFolderNotUtf8,      // the case's folder has a name R cannot read
};

struct Rejection {
  RejectReason reason = RejectReason::kNone;
  int line = 0;  // line of the case file where it was noticed, 0 if none
};

// A short English phrase, e.g. "the file ends early".
const char* RejectReasonText(RejectReason reason);

// The phrase with the line number when there is one, e.g.
// "a whole number is missing or too large (line 12)".
std::string DescribeRejection(const Rejection& rejection);

}  // namespace quillfern

#endif  // QUILLFERN_CASEFILE_REJECTION_H_
