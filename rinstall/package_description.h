// What names the Kestrova R package that R loads, with the packages it
// needs, for the fingerprints of the pictures it draws and for the run's
// provenance. Every DESCRIPTION file of a package is read here.
#ifndef QUILLFERN_RINSTALL_PACKAGE_DESCRIPTION_H_
#define QUILLFERN_RINSTALL_PACKAGE_DESCRIPTION_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillfern {

// The value of "field" in the text of a DESCRIPTION file (R's DCF), its
// continuation lines joined with blanks and the blanks around it trimmed;
// empty when it has none.
std::string DescriptionField(std::string_view text, std::string_view field);

// The installed Kestrova package that R loads from "folders" (the first
// folder holding it) and every package it needs (its Depends, Imports and
// LinkingTo, and theirs, each also the first copy found), as the text of
// their DESCRIPTION files, each behind its package's name: version, and
// when it was built, so that reinstalling or upgrading any of them gives
// other text, while a copy of the same library at another path does not.
// R's own packages are found in R's library and carry R's version. Empty
// when Kestrova is not found, and then nothing can be taken as current.
// Never throws.
std::string KestrovaVersion(const std::vector<std::filesystem::path>& folders);

// The Version field of the Kestrova package in a text of KestrovaVersion(),
// e.g. "1.0.3"; empty when it names none.
std::string KestrovaVersionNumber(std::string_view kestrovaVersion);

}  // namespace quillfern

#endif  // QUILLFERN_RINSTALL_PACKAGE_DESCRIPTION_H_
