// Stand-ins for the tests of the dialogs' flow and of the two dialogs: a
// batch run that records how it was called, the run of two converted cases
// with three pictures that it answers with, and a drawer that draws them
// until it is cancelled.
#ifndef QUILLFERN_DIALOG_FLOW_FOR_TESTS_H_
#define QUILLFERN_DIALOG_FLOW_FOR_TESTS_H_

#include <fstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "os/path_bytes.h"
#include "dialog/dialog_flow.h"
#include "drawing/fake_drawer_for_tests.h"

namespace quillfern::testing {

struct RunCall {
  std::string folderPath;
  bool includeSubdirectories = false;
  bool keepGoing = false;
  bool openScript = true;
  std::string information;
};

inline CaseOutcome Case(const char* path, bool converted,
                        std::vector<const char*> pictures = {},
                        bool listingFile = false) {
  CaseOutcome outcome;
  outcome.path = path;
  outcome.converted = converted;
  outcome.listingFile = listingFile;
  for (const char* picture : pictures)
    outcome.pictures.push_back({"Pedigree plots", picture, picture});
  return outcome;
}

inline PictureOutcome Picture(const char* file, bool drawn) {
  PictureOutcome picture;
  picture.file = file;
  picture.drawn = drawn;
  return picture;
}

// Two converted cases with three pictures, and the listing's own entry;
// the script went to "scriptPath".
inline BatchResult TwoCases(const std::string& scriptPath) {
  BatchResult batch;
  batch.total = 3;
  batch.converted = 2;
  batch.scriptPath = scriptPath;
  batch.folder = "/cases";
  batch.cases = {Case("Case A.kvr", true,
                      {"Case A - H1- Father.png", "Case A - H2-Unrelated.png"}),
                 Case("Case B.kvr", true, {"Case B - H1- Mother.png"}),
                 Case("fileNames.txt", false, {}, true)};
  return batch;
}

// Has "drawer" report the start, the first of TwoCases' pictures done and
// the second being drawn, the last report expecting "expected" pictures;
// then wait for Cancel and answer that it was cancelled, one picture drawn.
inline void DrawUntilCancelled(FakeDrawer& drawer, int expected = 3) {
  drawer.reports = {{0, 3, ""},
                    {1, 3, "Case A - H1- Father.png"},
                    {1, expected, "Case A - H2-Unrelated.png"}};
  drawer.waitForCancel = true;
  drawer.answer.status = DrawStatus::kCancelled;
  drawer.answer.pictures = {Picture("Case A - H1- Father.png", true),
                            Picture("Case A - H2-Unrelated.png", false)};
}

// Records each call, writes a script at the answer's path as a run would,
// and answers with "*answer" as it is at the time of the call.
inline BatchRunner Recorder(std::vector<RunCall>* calls,
                            const BatchResult* answer) {
  return [calls, answer](const std::string& folderPath,
                         bool includeSubdirectories, PlatformOperations&,
                         const BatchOptions& options) {
    calls->push_back({folderPath, includeSubdirectories, options.keepGoing,
                      options.openScript, options.information});
    if (answer->status == BatchStatus::kDone && !answer->scriptPath.empty()) {
      std::ofstream script(PathFromBytes(answer->scriptPath), std::ios::binary);
      script << "# script\r\n";
    }
    return *answer;
  };
}

}  // namespace quillfern::testing

#endif  // QUILLFERN_DIALOG_FLOW_FOR_TESTS_H_
