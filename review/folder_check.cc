#include "review/folder_check.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <utility>

#include "drawing/script_parts.h"
#include "os/path_bytes.h"
#include "picture/drawn_picture.h"
#include "picture/left_over.h"
#include "picture/picture_font.h"
#include "rinstall/library_folders.h"
#include "rinstall/package_description.h"
#include "rinstall/r_start.h"
#include "rinstall/rscript_location.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

// The last name of a "/"-separated path.
std::string LastName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// What a picture choice is called in a reason: "print quality", ...
std::string QualityText(PictureQuality quality) {
  return std::string(PictureQualityWord(quality)) + " quality";
}

std::string SizeText(bool fit) {
  return fit ? "fitted to its labels" : "at the script's size";
}

// The Kestrova version a stamp's "Software" text names ("Quillfern 1.1.0;
// Kestrova 1.0.3; ..."); empty when it names none.
std::string StampedKestrova(const std::string& software) {
  constexpr std::string_view kName = "Kestrova ";
  for (std::size_t at = 0; at < software.size();) {
    std::size_t end = software.find("; ", at);
    if (end == std::string::npos) end = software.size();
    const std::string_view part(software.data() + at, end - at);
    if (part.starts_with(kName)) return std::string(part.substr(kName.size()));
    at = end + 2;
  }
  return {};
}

// What explains a stale picture: the stamp's fingerprint against what
// would draw it now, and each other way of drawing it.
class StaleReasons {
 public:
  StaleReasons(const FolderCheck& check, const std::string& version,
               const std::string& framing, const PictureChoice& choice,
               const std::string& font)
      : check_(check), choice_(choice), font_(font) {
    for (const PictureQuality quality : kPictureQualities) {
      for (const bool fit : {true, false}) {
        const PictureChoice other{quality, fit};
        if (other != choice)
          others_.emplace_back(other,
                               PictureRecipe(version, framing, other, font));
      }
    }
  }

  // Every picture's fingerprint now, to tell a picture copied over another.
  void Add(const std::string& fingerprint, std::string text) {
    drawings_.emplace(fingerprint, std::move(text));
  }

  std::string Explain(const PictureStamp& stamp, const CaseOutcome& outcome,
                      const std::string& caseSha256, const std::string& drawing,
                      const std::string& path, const std::string& file,
                      const std::string& fingerprint) const {
    if (const auto other = drawings_.find(stamp.fingerprint);
        other != drawings_.end() && stamp.fingerprint != fingerprint)
      return "it is the picture " + other->second;
    const PictureProvenance& from = stamp.provenance;
    if (!from.source.empty() && from.source != LastName(outcome.path))
      return "it was drawn from another case file, " + Quoted(from.source);
    if (!from.sourceSha256.empty() && !caseSha256.empty() &&
        from.sourceSha256 != caseSha256)
      return "the case file changed since it was drawn";
    for (const auto& [other, recipe] : others_) {
      if (!StampIsFor(stamp, path, recipe.Fingerprint(drawing, file),
                      other.quality))
        continue;
      std::string reason = "it was drawn ";
      if (other.quality != choice_.quality) {
        reason += "at " + QualityText(other.quality) + ", not " +
                  QualityText(choice_.quality);
        if (other.fit != choice_.fit) reason += ", and ";
      }
      if (other.fit != choice_.fit)
        reason += SizeText(other.fit) + ", not " + SizeText(choice_.fit);
      return reason;
    }
    const std::string stamped = StampedKestrova(from.software);
    if (!stamped.empty() && !check_.packageVersion.empty() &&
        stamped != check_.packageVersion)
      return "the Kestrova package changed: it was drawn with " + stamped +
             ", now " + check_.packageVersion;
    if (from.font != font_) {
      return from.font.empty()
                 ? "the pictures' font changed: it was drawn before the "
                   "program named the font it draws with"
                 : "the pictures' font changed: it was drawn with " +
                       from.font + ", now " + font_;
    }
    return "what draws it changed: the Kestrova package or a package it "
           "needs was installed anew, or the program writes its statements "
           "otherwise";
  }

 private:
  const FolderCheck& check_;
  PictureChoice choice_;
  std::string font_;
  std::vector<std::pair<PictureChoice, PictureRecipe>> others_;
  std::map<std::string, std::string> drawings_;
};

std::string NotCurrentReason(PictureState state, const PictureFound& found,
                             const std::string& file) {
  const PictureStamp& stamp = found.stamp;
  const bool png = stamp.check != PictureCheck::kComplete;
  switch (state) {
    case PictureState::kMissing:
      return png ? "there is no file"
                 : "its vector picture " + Quoted(VectorPicturePath(file)) +
                       " is missing";
    case PictureState::kIncomplete:
      return png ? std::string(PictureCheckText(stamp.check))
                 : "its vector picture " + Quoted(VectorPicturePath(file)) +
                       " is incomplete: " +
                       std::string(VectorCheckText(found.vector));
    case PictureState::kUnstamped:
      return stamp.edited ? "the file was changed since it was drawn: its "
                            "stamp is no longer its image's"
                          : "no drawing run of this program's stamped it: "
                            "it was drawn by something else";
    default:
      return {};
  }
}

void Count(FolderCheck& check, const CheckedPicture& picture) {
  ++check.counts[static_cast<int>(picture.state)];
}

FolderCheck Check(const BatchResult& batch, const CheckOptions& options,
                  const std::atomic<bool>* cancel) {
  FolderCheck check;
  // R is asked as a drawing run asks, so that its cached answer serves
  // both.
  const RStart start = DecideRStart(options.rscript, batch.folder);
  const std::string& rscript = start.rscript;
  const std::string version =
      rscript.empty() ? std::string()
                      : KestrovaVersion(RLibraryFolders(start, cancel));
  check.packageFound = !version.empty();
  check.packageVersion = KestrovaVersionNumber(version);
  if (rscript.empty())
    check.message =
        "R was not found: no Rscript program on the PATH or where R "
        "installs it; no picture can be known to be current.";
  else if (!check.packageFound)
    check.message =
        "The Kestrova R package was not found in the libraries of the R at "
        "\"" +
        rscript + "\"; no picture can be known to be current.";

  std::ifstream script(PathFromBytes(batch.scriptPath), std::ios::binary);
  std::string framing;
  const bool readable = script && ReadFraming(script, batch, &framing);
  // The pictures' font is part of what draws them, as in a drawing run.
  const std::string font = PictureFontText(PinnedPictureFont());
  const PictureRecipe recipe(version, framing, options.picture, font);
  StaleReasons reasons(check, version, framing, options.picture, font);

  // Each case's drawing digest, and every picture's fingerprint now.
  struct Expected {
    const CaseOutcome* outcome;
    std::string drawing;
    std::vector<std::string> fingerprints;
  };
  std::vector<Expected> expected;
  for (const CaseOutcome& outcome : batch.cases) {
    if (outcome.pictures.empty()) continue;
    Expected e{&outcome, readable ? DrawingDigest(script, outcome) : "", {}};
    for (const ExpectedPicture& picture : outcome.pictures) {
      e.fingerprints.push_back(recipe.Fingerprint(e.drawing, picture.file));
      if (!e.drawing.empty() && check.packageFound)
        reasons.Add(e.fingerprints.back(),
                    Quoted(picture.file) + " of " + Quoted(outcome.path));
    }
    expected.push_back(std::move(e));
  }

  for (const Expected& e : expected) {
    if (cancel && *cancel) break;
    // The bytes conversion read: those the script's statements came from.
    const std::string& caseSha256 = e.outcome->sha256;
    for (std::size_t i = 0; i < e.outcome->pictures.size(); ++i) {
      const ExpectedPicture& picture = e.outcome->pictures[i];
      CheckedPicture checked;
      checked.folder = picture.folder;
      checked.file = picture.file;
      checked.casePath = e.outcome->path;
      const std::string path = PicturePath(picture.folder, picture.file);
      PictureFound found;
      checked.state = StateOfPicture(
          path, e.fingerprints[i], options.picture.quality, caseSha256, &found);
      if (checked.state == PictureState::kStale) {
        checked.reason = !check.packageFound ? check.message
                         : e.drawing.empty()
                             ? "the command script no longer holds its case"
                             : reasons.Explain(found.stamp, *e.outcome,
                                               caseSha256, e.drawing, path,
                                               picture.file, e.fingerprints[i]);
      } else {
        checked.reason = NotCurrentReason(checked.state, found, picture.file);
      }
      Count(check, checked);
      check.pictures.push_back(std::move(checked));
    }
  }
  check.leftOver = LeftOverPictures(batch);
  for (const LeftOverPicture& left : check.leftOver) {
    CheckedPicture checked;
    checked.folder = left.folder;
    checked.file = left.file;
    checked.casePath = left.casePath;
    checked.state = PictureState::kLeftOver;
    const char* what = left.dvi ? "family" : "pedigree";
    checked.reason = checked.casePath.empty()
                         ? std::string("no case of the folder draws it")
                         : std::string("no ") + what + " of " +
                               Quoted(checked.casePath) +
                               " is drawn into it any more";
    Count(check, checked);
    check.pictures.push_back(std::move(checked));
  }
  return check;
}

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool FolderCheck::AllCurrent() const {
  return packageFound &&
         counts[static_cast<int>(PictureState::kCurrent)] == pictures.size();
}

FolderCheck CheckFolderPictures(const BatchResult& batch,
                                const CheckOptions& options,
                                const std::atomic<bool>* cancel) {
  try {
    return Check(batch, options, cancel);
  } catch (const std::exception& e) {
    FolderCheck failed;
    failed.message = std::string("The check failed: ") + e.what();
    return failed;
  }
}

std::string FolderCheckSummary(const FolderCheck& check) {
  const std::size_t leftOver =
      check.counts[static_cast<int>(PictureState::kLeftOver)];
  const std::size_t pictures = check.pictures.size() - leftOver;
  if (check.AllCurrent()) {
    return pictures == 1 ? "The 1 picture is current"
                         : "All " + Counted(pictures, "picture", "pictures") +
                               " are current";
  }
  std::string text = Counted(pictures, "picture", "pictures") + ":";
  const char* separator = " ";
  for (const PictureState state :
       {PictureState::kCurrent, PictureState::kStale, PictureState::kMissing,
        PictureState::kIncomplete, PictureState::kUnstamped}) {
    const std::size_t count = check.counts[static_cast<int>(state)];
    if (count == 0 && state != PictureState::kCurrent) continue;
    text += separator + std::to_string(count) + " " +
            std::string(PictureStateWord(state));
    separator = ", ";
  }
  if (leftOver > 0)
    text += "; " + Counted(leftOver, "picture", "pictures") + " left over";
  return text;
}

std::string PicturePathInFolder(const std::string& folder,
                                const CheckedPicture& picture) {
  std::string path = picture.folder + "/" + picture.file;
  std::string base = folder;
  for (char& c : base) {
    if (c == '\\') c = '/';
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (path.size() > base.size() + 1 && path.starts_with(base) &&
      path[base.size()] == '/')
    return path.substr(base.size() + 1);
  return path;
}

}  // namespace quillfern
