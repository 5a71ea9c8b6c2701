#include "report/run_json.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "casefile/rejection.h"

namespace quillfern {

namespace {

using Json = nlohmann::ordered_json;

const char* DrawStatusWord(const DrawResult* draw) {
  if (!draw) return "not run";
  switch (draw->status) {
    case DrawStatus::kDone:
      return "done";
    case DrawStatus::kRMissing:
      return "R missing";
    case DrawStatus::kPackageMissing:
      return "package missing";
    case DrawStatus::kRFailed:
      return "R failed";
    case DrawStatus::kCancelled:
      return "cancelled";
  }
  return "R failed";
}

// An empty text becomes JSON null, so a reader can tell a missing value by its type. Both branches
// are Json because the conditional operator needs a common type.
Json OrNull(const std::string& text) {
  return text.empty() ? Json(nullptr) : Json(text);
}

Json ProvenanceJson(const RunProvenance& provenance) {
  Json packages = Json::array();
  for (const auto& [name, version] : provenance.packageVersions)
    packages.push_back({{"name", name}, {"version", version}});
  return {
      {"quillfern_version", provenance.quillfernVersion},
      {"r",
       {{"state", provenance.rState},
        {"version", OrNull(provenance.rVersion)}}},
      {"packages", std::move(packages)},
      {"operating_system", provenance.operatingSystem},
      {"font", OrNull(provenance.font)},
      {"started", provenance.started},
      {"ended", provenance.ended},
      {"command", provenance.command},
  };
}

Json PictureJson(const ExpectedPicture& expected,
                 const PictureOutcome* outcome) {
  Json picture = {{"file", expected.file}, {"folder", expected.folder}};
  if (!outcome) {
    picture["status"] = "not drawn";
    picture["message"] = nullptr;
    return picture;
  }
  picture["status"] = PictureStatusWord(*outcome);
  if (outcome->refused) {
    picture["message"] = outcome->reason;
    picture["drawn_as"] = outcome->personsOnly ? "persons" : "reason";
  } else {
    picture["message"] = OrNull(outcome->error);
  }
  // Who is in the picture beyond the family the package drew, and who the
  // package added that no case file names.
  picture["drawn_apart"] = outcome->drawnApart;
  picture["left_out"] = outcome->leftOut;
  Json placeholders = Json::array();
  for (const PlaceholderParent& added : outcome->placeholders) {
    placeholders.push_back({{"label", added.label},
                            {"parent", added.father ? "father" : "mother"},
                            {"child", added.child}});
  }
  picture["placeholders"] = std::move(placeholders);
  picture["missing_person_note"] =
      outcome->noMissingPerson
          ? Json(std::string(PictureOutcome::kNoMissingPersonText))
          : Json(nullptr);
  // Its size, the legibility check's findings and its other versions, as
  // far as R told them.
  if (outcome->width > 0 && outcome->height > 0) {
    picture["width"] = outcome->width;
    picture["height"] = outcome->height;
  }
  if (outcome->cutLabels >= 0 && outcome->overlappingLabels >= 0) {
    picture["labels"] = {{"cut", outcome->cutLabels},
                         {"overlapping", outcome->overlappingLabels},
                         {"names", outcome->illegible}};
  }
  if (outcome->print) picture["dpi"] = outcome->dpi > 0 ? outcome->dpi : 300;
  if (!outcome->vectorFile.empty()) picture["vector"] = outcome->vectorFile;
  return picture;
}

// A check run's findings: every picture with its state, then the pictures
// left over, and how many of each.
Json CheckJson(const BatchResult& batch, const FolderCheck& check) {
  Json pictures = Json::array();
  for (const CheckedPicture& picture : check.pictures) {
    pictures.push_back({{"path", PicturePathInFolder(batch.folder, picture)},
                        {"folder", picture.folder},
                        {"file", picture.file},
                        {"case", OrNull(picture.casePath)},
                        {"state", PictureStateWord(picture.state)},
                        {"reason", OrNull(picture.reason)}});
  }
  Json counts = Json::object();
  for (const PictureState state :
       {PictureState::kCurrent, PictureState::kStale, PictureState::kMissing,
        PictureState::kIncomplete, PictureState::kUnstamped,
        PictureState::kLeftOver}) {
    std::string word(PictureStateWord(state));
    for (char& c : word) {
      if (c == ' ') c = '_';
    }
    counts[word] = check.counts[static_cast<int>(state)];
  }
  return {{"all_current", check.AllCurrent()},
          {"package_found", check.packageFound},
          {"package_version", OrNull(check.packageVersion)},
          {"message", OrNull(check.message)},
          {"summary", FolderCheckSummary(check)},
          {"counts", std::move(counts)},
          {"pictures", std::move(pictures)}};
}

}  // namespace

// The order of the tests matters: a refused picture that was current reads "unchanged", not
// "refused", and an error text counts only when nothing was drawn.
const char* PictureStatusWord(const PictureOutcome& picture) {
  if (picture.drawn) {
    if (picture.unchanged) return "unchanged";
    return picture.refused ? "refused" : "drawn";
  }
  return picture.error.empty() ? "not drawn" : "file error";
}

std::string RunJson(const BatchResult& batch, const DrawResult* draw,
                    const RunProvenance& provenance, int exitStatus,
                    const FolderCheck* check) {
  try {
    Json files = Json::array();
    std::size_t pictureIndex = 0;
    std::size_t digestIndex = 0;
    for (const CaseOutcome& outcome : batch.cases) {
      if (outcome.listingFile) continue;
      Json file = {
          {"path", outcome.path},
          {"kind", outcome.converted ? Json(outcome.isDvi ? "dvi" : "ordinary")
                                     : Json(nullptr)},
          {"status", outcome.converted ? "converted" : "rejected"},
          {"reason", outcome.converted
                         ? Json(nullptr)
                         : Json(RejectReasonText(outcome.rejection.reason))},
          {"line", outcome.converted || outcome.rejection.line <= 0
                       ? Json(nullptr)
                       : Json(outcome.rejection.line)},
          {"pedigrees", outcome.pedigreeCount},
      };
      // The digests are in the order of the listed files.
      const CaseFileDigest* digest =
          digestIndex < provenance.caseFiles.size() &&
                  provenance.caseFiles[digestIndex].path == outcome.path
              ? &provenance.caseFiles[digestIndex]
              : nullptr;
      ++digestIndex;
      file["size"] =
          digest && digest->read ? Json(digest->size) : Json(nullptr);
      file["sha256"] =
          digest && digest->read ? Json(digest->sha256) : Json(nullptr);
      Json pictures = Json::array();
      for (const ExpectedPicture& expected : outcome.pictures) {
        const PictureOutcome* drawn =
            draw && pictureIndex < draw->pictures.size()
                ? &draw->pictures[pictureIndex]
                : nullptr;
        const CheckedPicture* state =
            check && pictureIndex < check->pictures.size()
                ? &check->pictures[pictureIndex]
                : nullptr;
        ++pictureIndex;
        Json picture;
        if (!draw) {
          picture = {{"file", expected.file},
                     {"folder", expected.folder},
                     {"status", "not drawn"},
                     {"message", "R was not asked to draw"}};
        } else {
          picture = PictureJson(expected, drawn);
        }
        if (state) {
          picture["state"] = PictureStateWord(state->state);
          picture["state_reason"] = OrNull(state->reason);
        }
        pictures.push_back(std::move(picture));
      }
      file["pictures"] = std::move(pictures);
      files.push_back(std::move(file));
    }
    Json document = {
        {"schema_version", kRunJsonSchemaVersion},
        {"provenance", ProvenanceJson(provenance)},
        {"folder", batch.folder},
        {"script", OrNull(batch.scriptPath)},
        {"files_listed", CaseFileCount(batch)},
        {"files_converted", batch.converted},
        {"drawing",
         {{"status", DrawStatusWord(draw)},
          {"message", draw ? OrNull(draw->message) : Json(nullptr)}}},
        {"exit_status", exitStatus >= 0 ? Json(exitStatus) : Json(nullptr)},
        {"files", std::move(files)},
    };
    if (draw) {
      Json leftOver = Json::array();
      for (const LeftOverPicture& left : draw->leftOver) {
        leftOver.push_back({{"folder", left.folder},
                            {"file", left.file},
                            {"case", OrNull(left.casePath)}});
      }
      document["drawing"]["left_over"] = std::move(leftOver);
    }
    document["check"] = check ? CheckJson(batch, *check) : Json(nullptr);
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace quillfern
