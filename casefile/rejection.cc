/*
 * Turns a rejection into an English phrase: the reason selects a fixed text, and the line number
 * is added behind it when one was recorded.
 */
#include "casefile/rejection.h"

namespace quillfern {

const char* RejectReasonText(RejectReason reason) {
  // The switch has no default, so a compiler that checks enum switches can point out a new reason
  // that has no phrase yet.
  switch (reason) {
    case RejectReason::kNone:
      return "not rejected";
    case RejectReason::kCannotOpen:
      return "cannot be opened as a regular file";
    case RejectReason::kHeaderTooShort:
      return "header line shorter than 9 characters";
    case RejectReason::kHeaderNotOutput:
      return "header line is not a case-file header";
    case RejectReason::kUnexpectedEnd:
      return "the file ends early";
    case RejectReason::kBadNumber:
      return "a whole number is missing or too large";
    case RejectReason::kEmptyNameLine:
      return "a name line is empty";
    case RejectReason::kUnclosedNotes:
      return "the case notes are not closed";
    case RejectReason::kNoPersons:
      return "no persons";
    case RejectReason::kPedigreeCounts:
      return "a pedigree has counts above 0";
    case RejectReason::kBadParent:
      return "a relation names a parent that is not a person";
    case RejectReason::kNoFamilies:
      return "a DVI case without reference families";
    case RejectReason::kUnknownParentName:
      return "a relation names a parent that is not in the family";
    case RejectReason::kNulInText:
      return "a name holds a NUL byte";
    case RejectReason::kTooLarge:
      return "its statements would exceed the size allowed for one case";
    case RejectReason::kFolderNotUtf8:
      return "the folder name is not valid UTF-8, so R cannot reach it";
  }
  // Reached only by a value that is none of the enumerators; without it such a value would run off
  // the end of the function.
  return "unknown reason";
}

std::string DescribeRejection(const Rejection& rejection) {
  std::string text = RejectReasonText(rejection.reason);
  if (rejection.line > 0) {
    text += " (line ";
    text += std::to_string(rejection.line);
    text += ")";
  }
  return text;
}

}  // namespace quillfern
