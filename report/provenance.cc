#include "report/provenance.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

#include "base/quillfern_version.h"
#include "base/time_text.h"
#include "os/operating_system.h"
#include "os/path_bytes.h"
#include "os/regular_file.h"
#include "picture/picture_fingerprint.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

// What conversion read of the case file; a file it never read (the run
// ended before) is digested as it is now.
CaseFileDigest Digest(const fs::path& folder, const CaseOutcome& outcome) {
  CaseFileDigest digest;
  digest.path = outcome.path;
  if (outcome.digested) {
    digest.read = true;
    digest.size = outcome.size;
    digest.sha256 = outcome.sha256;
    return digest;
  }
  digest.sha256 = FileSha256(BytesFromPath(folder / PathFromBytes(outcome.path)),
                             &digest.size);
  digest.read = !digest.sha256.empty();
  if (!digest.read) digest.size = 0;
  return digest;
}

bool RStarted(const DrawResult& draw) {
  if (draw.status == DrawStatus::kRMissing) return false;
  // Every picture current: no R was started.
  for (const PictureOutcome& picture : draw.pictures) {
    if (!picture.unchanged) return true;
  }
  // Reached when no picture was redrawn: a finished run with two current pictures gives false, but
  // one with no pictures, or with another status, counts as started.
  return draw.status != DrawStatus::kDone || draw.pictures.empty();
}

}  // namespace

RunProvenance BeginProvenance(std::string command) {
  RunProvenance provenance;
  provenance.quillfernVersion = QuillfernVersion();
  provenance.operatingSystem = OperatingSystemName();
  provenance.started = IsoUtcTime(std::chrono::system_clock::now());
  provenance.command = std::move(command);
  return provenance;
}

void EndProvenance(const BatchResult& batch, const DrawResult* draw,
                   RunProvenance* provenance) {
  try {
    // A dialog's run begins once its messages and save prompt are done
    // with: the time a person spent there is no part of the run.
    if (batch.started != std::chrono::system_clock::time_point())
      provenance->started = IsoUtcTime(batch.started);
    provenance->ended = IsoUtcTime(std::chrono::system_clock::now());
    if (draw && RStarted(*draw)) {
      provenance->rState = draw->rVersion.empty() ? "unknown" : "started";
      provenance->rVersion = draw->rVersion;
      provenance->packageVersions = draw->packageVersions;
    }
    // The package is named even when R did not start: every picture was
    // current, drawn by the package installed now.
    if (draw && provenance->packageVersions.empty() &&
        !draw->installedKestrova.empty())
      provenance->packageVersions.emplace_back("Kestrova",
                                               draw->installedKestrova);
    if (draw) provenance->font = draw->pictureFont;
    const fs::path folder = PathFromBytes(batch.folder);
    provenance->caseFiles.clear();
    for (const CaseOutcome& outcome : batch.cases) {
      if (outcome.listingFile) continue;
      provenance->caseFiles.push_back(Digest(folder, outcome));
    }
  } catch (const std::exception&) {
    // Out of memory: what was gathered stands.
  }
}

}  // namespace quillfern
