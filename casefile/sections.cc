/*
 * Records why a read failed and reads name lines. RejectNumber() and RejectLine() choose a reason
 * and leave the rest to Reject(), which takes the line from the reader. A null rejection is
 * accepted throughout: the details are dropped and the result is still false.
 */
#include "casefile/sections.h"

#include <string>

namespace quillfern {

bool Reject(const CaseReader& reader, RejectReason reason,
            Rejection* rejection) {
  if (rejection) *rejection = {reason, reader.read_line_number()};
  return false;
}

// Call it straight after the failed read, since reason and line both come from the reader's
// present state.
bool RejectNumber(const CaseReader& reader, Rejection* rejection) {
  return Reject(
      reader,
      reader.AtEnd() ? RejectReason::kUnexpectedEnd : RejectReason::kBadNumber,
      rejection);
}

bool RejectLine(const CaseReader& reader, Rejection* rejection) {
  return Reject(reader, RejectReason::kUnexpectedEnd, rejection);
}

bool ReadNameLine(CaseReader& reader, std::string* name, Rejection* rejection) {
  std::string_view view;
  if (!ReadNameLine(reader, &view, rejection)) return false;
  name->assign(view);
  return true;
}

bool ReadNameLine(CaseReader& reader, std::string_view* name,
                  Rejection* rejection) {
  // Taken before the read, so that an empty name is reported at its own line.
  const int line = reader.line_number();
  if (!reader.ReadLine(name)) return RejectLine(reader, rejection);
  if (!TakeEnclosedText(name)) {
    if (rejection) *rejection = {RejectReason::kEmptyNameLine, line};
    return false;
  }
  return true;
}

}  // namespace quillfern
