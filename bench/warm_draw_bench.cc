// Times "Draw pictures" after one edited case, as the dialogs draw it: a
// folder of generated case files is drawn once by one drawer, one case is
// edited, and the same drawer draws again, with the R process it kept; then
// the same edit is drawn by a drawer of its own, which starts R afresh.
//
//   quillfern-warm-bench FOLDER [RUNS]
//
// FOLDER holds the case files (quillfern-casegen tree ... --output FOLDER)
// and gets the pictures; R and the Kestrova package are found as the
// dialogs find them (R_LIBS and the PATH). Prints the median wall time of
// the second drawing, with the kept R and with a fresh one, over RUNS
// edits (default 5).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/platform_operations.h"
#include "drawing/batch_drawing.h"

namespace {

namespace fs = std::filesystem;
using quillfern::BatchPictureDrawer;
using quillfern::BatchResult;
using quillfern::DrawResult;
using quillfern::DrawStatus;

// Saves the script beside the cases, as a user who picked that file would.
class BenchPlatform final : public quillfern::PlatformOperations {
 public:
  explicit BenchPlatform(std::string script) : script_(std::move(script)) {}
  // The prompt before the save, which a user clicks away.
  void ShowMessage(const std::string&, quillfern::MessageSeverity) override {}
  std::optional<std::string> AskSavePath() override { return script_; }
  bool OpenDocument(const std::string&) override { return true; }

 private:
  std::string script_;
};

BatchResult Convert(const fs::path& folder) {
  BenchPlatform platform((folder / "Rcommands.R").string());
  return quillfern::RunBatch(folder.string(), true, platform,
                             quillfern::BatchOptions{});
}

// The first case file under "folder", in a stable order.
fs::path FirstCase(const fs::path& folder) {
  std::vector<fs::path> cases;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".kvr")
      cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  return cases.empty() ? fs::path() : cases.front();
}

// Renames the case's first person (its seventh line, in quotes), so that
// its pedigrees draw differently and its pictures are no longer current.
bool Edit(const fs::path& file, int n) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  in.close();
  std::size_t at = 0;
  for (int line = 0; line < 7 && at != std::string::npos; ++line)
    at = text.find('\n', at + (line > 0 ? 1 : 0));
  if (at == std::string::npos || at < 2) return false;
  if (text[at - 1] == '\r') --at;
  if (text[at - 1] != '"') return false;
  text.insert(at - 1, std::string(1, static_cast<char>('a' + n % 26)));
  std::ofstream(file, std::ios::binary) << text;
  return true;
}

double Draw(BatchPictureDrawer& drawer, const fs::path& folder, bool* ok) {
  const auto start = std::chrono::steady_clock::now();
  const BatchResult batch = Convert(folder);
  const std::atomic<bool> cancel{false};
  const DrawResult result = drawer.DrawBatch(batch, false, nullptr, cancel);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  int drawn = 0;
  int unchanged = 0;
  for (const auto& p : result.pictures) {
    drawn += p.drawn && !p.unchanged ? 1 : 0;
    unchanged += p.unchanged ? 1 : 0;
  }
  if (result.status != DrawStatus::kDone) {
    std::fprintf(stderr, "the drawing failed: %s\n", result.message.c_str());
    *ok = false;
  }
  std::fprintf(stderr, "  %.3f s: %d drawn, %d unchanged\n", seconds, drawn,
               unchanged);
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quillfern-warm-bench FOLDER [RUNS]\n");
    return 2;
  }
  const fs::path folder = fs::absolute(argv[1]);
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const fs::path edited = FirstCase(folder);
  if (edited.empty()) {
    std::fprintf(stderr, "no case file in %s\n", folder.c_str());
    return 1;
  }
  bool ok = true;
  BatchPictureDrawer warm;
  std::fprintf(stderr, "first drawing:\n");
  const double first = Draw(warm, folder, &ok);
  std::vector<double> kept, fresh;
  for (int i = 0; i < runs && ok; ++i) {
    std::fprintf(stderr, "edit %d, the kept R:\n", i + 1);
    if (!Edit(edited, 2 * i)) return 1;
    kept.push_back(Draw(warm, folder, &ok));
    std::fprintf(stderr, "edit %d, a fresh R:\n", i + 1);
    if (!Edit(edited, 2 * i + 1)) return 1;
    BatchPictureDrawer own;
    fresh.push_back(Draw(own, folder, &ok));
  }
  if (!ok) return 1;
  std::printf("first drawing: %.2f s\n", first);
  std::printf(
      "after one edited case, median of %d: kept R %.3f s, fresh R "
      "%.3f s\n",
      runs, Median(kept), Median(fresh));
  return 0;
}
