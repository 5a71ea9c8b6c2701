#include "dvi/dvi_section.h"

namespace quillfern {

// Placeholder until the DVI reader exists: every DVI case is rejected.
bool ConvertDviSection(CaseReader&, std::string& statements,
                       std::vector<std::string>& pedigreeNames,
                       Rejection* rejection) {
  statements.clear();
  pedigreeNames.clear();
  if (rejection) *rejection = {RejectReason::kNoFamilies, 0};
  return false;
}

bool ReadReferenceFamily(CaseReader&, ReferenceFamily*, Rejection*) {
  return false;
}

void AppendFamilyStatements(const ReferenceFamily&, std::string&) {}

}  // namespace quillfern
