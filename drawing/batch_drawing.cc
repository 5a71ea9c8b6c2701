#include "drawing/batch_drawing.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/quillfern_version.h"
#include "base/sha256.h"
#include "drawing/batch_merge.h"
#include "drawing/batch_plan.h"
#include "drawing/process_pool.h"
#include "drawing/script_parts.h"
#include "os/path_bytes.h"
#include "os/processor_count.h"
#include "os/regular_file.h"
#include "picture/picture_fingerprint.h"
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

// Marks the cases of "work" all of whose pictures carry the fingerprint of
// what draws them now (unless "redraw"), and gives every case the
// fingerprints its pictures get once drawn, the pictures' "font" part of
// them; no case is current when the
// installed package's "version" is not known. A failure when the script
// no longer holds a case, or when cancelled.
std::optional<DrawResult> MarkCurrent(std::ifstream& script,
                                      const BatchResult& batch,
                                      const BatchDrawOptions& options,
                                      const std::string& framing,
                                      const std::string& version,
                                      const std::string& font,
                                      std::vector<CaseWork>& work,
                                      const std::atomic<bool>& cancel) {
  if (version.empty()) return std::nullopt;
  // What every picture shares is digested once, not for each picture.
  const PictureRecipe recipe(version, framing, options.draw.picture, font);
  for (CaseWork& w : work) {
    // Reading every picture of a large folder takes a while: a cancel is
    // heard before R starts, too.
    if (cancel) return CancelledDraw();
    const std::string digest = DrawingDigest(script, *w.outcome);
    if (digest.empty())
      return FailedDraw(DrawStatus::kRFailed,
                        "The command script \"" + batch.scriptPath +
                            "\" was changed while it was drawn.");
    w.current = !options.redraw;
    w.kept.resize(w.paths.size());
    // A picture whose stamp names other bytes of its case file no longer
    // says what it was drawn from, even where they draw the same.
    const std::string& caseSha256 = w.outcome->sha256;
    for (std::size_t i = 0; i < w.paths.size(); ++i) {
      w.fingerprints.push_back(
          recipe.Fingerprint(digest, w.outcome->pictures[i].file));
      if (w.current &&
          !PictureIsCurrentFor(w.paths[i], w.fingerprints.back(),
                               options.draw.picture.quality, &w.kept[i],
                               caseSha256))
        w.current = false;
    }
  }
  return std::nullopt;
}

// Stamps the pictures of a case drawn without a failure, each with its
// fingerprint, when the file there is still the one checked right after R
// closed it: a picture that another run or program put there since is left
// alone. Each stamp also names, in the picture's own text, the software
// that drew it, the case file's name and the digest of its bytes, and
// the font.
void StampCase(const std::string& caseFolder, const CaseWork& work,
               std::size_t first, const DrawResult& result,
               const std::vector<PictureFile>& files, const std::string& font) {
  if (work.fingerprints.empty()) return;
  PictureProvenance provenance;
  provenance.software = "Quillfern " + QuillfernVersion();
  for (const auto& [name, version] : result.packageVersions)
    provenance.software += "; " + name + " " + version;
  const fs::path casePath =
      PathFromBytes(caseFolder) / PathFromBytes(work.outcome->path);
  provenance.source = BytesFromPath(casePath.filename());
  // The bytes the case's pictures were drawn from, as conversion read
  // them: the file may have changed since.
  provenance.sourceSha256 = work.outcome->sha256;
  provenance.font = font;
  for (std::size_t i = 0; i < work.paths.size(); ++i) {
    const PictureOutcome& picture = result.pictures[first + i];
    if (!picture.drawn || !picture.error.empty()) continue;
    StampDrawnPicture(work.paths[i], work.fingerprints[i], picture,
                      files[first + i], provenance);
  }
}

// Every report also names its picture's case and how many pictures were
// current.
DrawProgressCallback TellingCases(const std::vector<CaseWork>& work,
                                  int unchanged,
                                  const DrawProgressCallback& onProgress) {
  return [&work, unchanged, &onProgress](const DrawProgress& progress) {
    if (!onProgress) return;
    DrawProgress told = progress;
    told.unchanged = unchanged;
    const auto after = std::upper_bound(
        work.begin(), work.end(), progress.index,
        [](int index, const CaseWork& w) {
          return static_cast<std::size_t>(index) < w.firstPicture;
        });
    if (progress.index >= 0 && after != work.begin())
      told.caseFile = std::prev(after)->outcome->path;
    onProgress(told);
  };
}

DrawResult Draw(const BatchResult& batch, const BatchDrawOptions& options,
                const DrawProgressCallback& onProgress,
                const std::atomic<bool>& cancel, WarmR* warm) {
  std::vector<CaseWork> work;
  std::string error;
  if (!PlanCases(batch, &work, &error))
    return FailedDraw(DrawStatus::kRFailed, error);

  // Only the regular file just written, never a FIFO put in its place.
  std::FILE* probe = nullptr;
  const bool regular = OpenRegularFile(batch.scriptPath, false, &probe) ==
                       OpenRegularResult::kOpened;
  if (probe) std::fclose(probe);
  std::ifstream script;
  if (regular) script.open(PathFromBytes(batch.scriptPath), std::ios::binary);
  std::string framing;
  if (!script || !ReadFraming(script, batch, &framing))
    return FailedDraw(
        DrawStatus::kRFailed,
        "The command script \"" + batch.scriptPath + "\" cannot be read.");
  // Every R of the run starts as the library question's does.
  const RStart rStart = DecideRStart(options.draw.rscript, batch.folder);
  const std::vector<fs::path> libraryFolders = RLibraryFolders(rStart, &cancel);
  // After a cancel no R is started at all.
  if (cancel) return CancelledDraw();
  const std::string version = KestrovaVersion(libraryFolders);
  // The font decides the pixels as much as the package does: its file is
  // read once a run, and a process kept from a run with another font is
  // not used.
  const std::string font = PictureFontText(PinnedPictureFont());
  // The kept process may not be the one to draw this run: then it goes
  // now, not when another is kept in its place.
  const std::string warmKey =
      warm ? KeptProcessKey(rStart, options.draw.picture, libraryFolders,
                            version + '\n' + font, batch.folder)
           : std::string();
  if (warm) warm->EndUnless(warmKey);
  if (std::optional<DrawResult> failed = MarkCurrent(
          script, batch, options, framing, version, font, work, cancel))
    return std::move(*failed);

  std::vector<CaseWork*> toDrawCases;
  int toDraw = 0;
  int pictures = 0;
  for (CaseWork& w : work) {
    pictures += static_cast<int>(w.paths.size());
    if (w.current) continue;
    toDrawCases.push_back(&w);
    toDraw += static_cast<int>(w.paths.size());
  }
  PartFolder folder;
  if (!toDrawCases.empty()) {
    if (!folder.Make())
      return FailedDraw(
          DrawStatus::kRFailed,
          "The drawing run cannot make its folder in the temporary "
          "folder.");
    if (!WriteRunFiles(script, batch, toDrawCases, folder))
      return FailedDraw(DrawStatus::kRFailed,
                        "The drawing run cannot write its scripts in the "
                        "temporary folder.");
  }
  script.close();

  // The first report, before R starts, says what is to be drawn.
  const DrawProgressCallback tell =
      TellingCases(work, pictures - toDraw, onProgress);
  DrawProgress start;
  start.expected = toDraw;
  tell(start);
  CaseQueue queue(std::move(toDrawCases));
  // Every process runs the Rscript the kept one was started for.
  DrawOptions drawOptions = options.draw;
  if (!rStart.rscript.empty()) drawOptions.rscript = rStart.rscript;
  drawOptions.environment = rStart.environment;
  RProcessStarter starter(BytesFromPath(folder.File(PartFolder::kHeader)),
                          drawOptions);
  PoolOptions pool;
  pool.jobs = options.jobs > 0 ? options.jobs : UsableProcessors();
  pool.toDraw = toDraw;
  if (!warmKey.empty()) {
    pool.warm = warm;
    pool.warmKey = warmKey;
  }
  pool.caseDrawn = [&batch, &font](const CaseWork& w, std::size_t first,
                                   const DrawResult& result,
                                   const std::vector<PictureFile>& files) {
    StampCase(batch.folder, w, first, result, files, font);
  };
  const std::deque<Part> parts = RunPool(queue, starter, pool, tell, cancel);
  DrawResult merged =
      Merge(work, parts, toDraw, options.draw.picture.quality);
  merged.installedKestrova = KestrovaVersionNumber(version);
  merged.pictureFont = font;
  // Cancelled before any R started.
  if (parts.empty() && toDraw > 0 && cancel) return CancelledDraw();
  return merged;
}

}  // namespace

DrawResult DrawBatchPictures(const BatchResult& batch,
                             const BatchDrawOptions& options,
                             const DrawProgressCallback& onProgress,
                             const std::atomic<bool>& cancel, WarmR* warm) {
  try {
    DrawResult result = Draw(batch, options, onProgress, cancel, warm);
    result.leftOver = LeftOverPictures(batch);
    return result;
  } catch (const std::exception& e) {
    // Memory, or a thread the system would not give; every R process
    // started is ended by now.
    return FailedDraw(DrawStatus::kRFailed,
                      std::string("The drawing run failed: ") + e.what());
  }
}

}  // namespace quillfern
