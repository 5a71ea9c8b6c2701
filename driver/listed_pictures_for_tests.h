// What a test knows of its script's pictures, for DrawScriptPictures: where
// each is written, in script order, as a batch run's script names them or
// as the test's own script does. A picture counts as drawn only at its
// listed path, as in every drawing run.
#ifndef QUILLFERN_DRIVER_LISTED_PICTURES_FOR_TESTS_H_
#define QUILLFERN_DRIVER_LISTED_PICTURES_FOR_TESTS_H_

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_run.h"
#include "driver/drawing_run.h"
#include "picture/drawn_picture.h"

namespace quillfern::testing {

class ListedPictures final : public ScriptPictures {
 public:
  explicit ListedPictures(std::vector<std::string> paths)
      : paths_(std::move(paths)) {}
  // The pictures of a batch run's script: its cases' expected pictures.
  static std::vector<std::string> PathsOf(const BatchResult& batch) {
    std::vector<std::string> paths;
    for (const CaseOutcome& outcome : batch.cases) {
      for (const ExpectedPicture& picture : outcome.pictures)
        paths.push_back(quillfern::PicturePath(picture.folder, picture.file));
    }
    return paths;
  }

  std::string PicturePath(std::size_t n) const override {
    return n < paths_.size() ? paths_[n] : std::string();
  }
  void CaseEnded(std::size_t, std::size_t, std::size_t, bool, const DrawResult&,
                 const std::vector<PictureFile>&) override {}

 private:
  const std::vector<std::string> paths_;
};

// One R process over the whole script at "script", whose pictures lie at
// "paths".
inline DrawResult DrawListed(const std::string& script,
                             const std::vector<std::string>& paths,
                             const DrawOptions& options,
                             const DrawProgressCallback& onProgress,
                             const std::atomic<bool>& cancel) {
  ListedPictures pictures(paths);
  return DrawScriptPictures(script, static_cast<int>(paths.size()), options,
                            pictures, nullptr, onProgress, cancel);
}

// The same for the script of a batch run.
inline DrawResult DrawListed(const BatchResult& batch,
                             const DrawOptions& options,
                             const DrawProgressCallback& onProgress,
                             const std::atomic<bool>& cancel) {
  return DrawListed(batch.scriptPath, ListedPictures::PathsOf(batch), options,
                    onProgress, cancel);
}

}  // namespace quillfern::testing

#endif  // QUILLFERN_DRIVER_LISTED_PICTURES_FOR_TESTS_H_
