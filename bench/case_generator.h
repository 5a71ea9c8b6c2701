// Writes valid case files of a chosen shape and size for benchmarks. The
// same shape and seed always give the same bytes, on every platform: the
// random numbers come from our own generator, never from the standard
// library's distributions.
#ifndef QUILLFERN_BENCH_CASE_GENERATOR_H_
#define QUILLFERN_BENCH_CASE_GENERATOR_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillfern::bench {

// SplitMix64: small, fast and identical everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next();
  // A whole number in [low, high]; "low" when high < low.
  std::int64_t Between(std::int64_t low, std::int64_t high);
  // True with probability "numerator / denominator".
  bool OneIn(std::uint64_t denominator) { return Next() % denominator == 0; }

 private:
  std::uint64_t state_;
};

// Where generated text goes: a string in memory, or a file through a buffer
// of about a megabyte, so that huge cases never sit whole in memory.
class TextSink {
 public:
  explicit TextSink(std::string* text) : text_(text) {}
  explicit TextSink(std::FILE* file) : text_(&buffer_), file_(file) {}
  ~TextSink() { Flush(); }

  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  // "\r\n" line ends, as a case file written on Windows has them.
  void UseCrLf(bool crlf) { lineEnd_ = crlf ? "\r\n" : "\n"; }

  void Append(std::string_view text);
  void AppendNumber(std::int64_t number);
  void EndLine();
  // A text followed by a line end.
  void Line(std::string_view text);
  // A number followed by a line end.
  void NumberLine(std::int64_t number);

  // Writes what is buffered to the file. False when a write failed, now or
  // before.
  bool Flush();

 private:
  void MaybeFlush();

  std::string buffer_;
  std::string* text_;
  std::FILE* file_ = nullptr;
  std::string_view lineEnd_ = "\n";
  bool failed_ = false;
};

// An ordinary case. Relations point from a person to a later one, so the
// persons form a plausible family tree; a pair may repeat, and pedigree
// pairs may equal common ones (the reader drops those).
struct OrdinaryShape {
  std::int64_t persons = 10;
  std::int64_t commonRelations = 4;
  std::int64_t pedigrees = 3;
  std::int64_t relationsPerPedigree = 3;
  int maxBlocks = 3;  // each person gets 0 to maxBlocks data blocks
  // A parent is at most this many persons before the child, as in files
  // that list families together; 0: any earlier person, which spreads the
  // relations over the whole case (the hardest case for memory caches).
  std::int64_t parentWindow = 0;
  // Header variant: "3.0.2" (newer layout, case notes), "2.5" (older
  // layout) or "1.97" (older layout with one more ignored line).
  std::string version = "3.0.2";
  bool crlf = false;
};

// A typical case as labs write them: 3 to 20 persons, 2 to 6 pedigrees, a
// few data blocks per person, mostly the newer layout, now and then "\r\n"
// line ends.
OrdinaryShape TypicalShape(std::uint64_t seed);

// A huge case: "persons" persons, "relations" relations in all (half of
// them common, the rest shared out over the pedigrees) and "pedigrees"
// pedigrees.
OrdinaryShape HugeShape(std::int64_t persons, std::int64_t relations,
                        std::int64_t pedigrees);

void WriteOrdinaryCase(const OrdinaryShape& shape, std::uint64_t seed,
                       TextSink& sink);

// A DVI case: a short ordinary part, note blocks, then "families" reference
// families of "familySize" persons each. Every family has two pedigrees; the
// second links every person but the first two to earlier persons of the
// family and the missing person to the first two.
struct DviShape {
  std::int64_t families = 10;
  std::int64_t familySize = 10;
  int maxGroups = 2;  // each person gets 0 to maxGroups data groups
  bool crlf = false;
};

void WriteDviCase(const DviShape& shape, std::uint64_t seed, TextSink& sink);

std::string OrdinaryCaseText(const OrdinaryShape& shape, std::uint64_t seed);
std::string DviCaseText(const DviShape& shape, std::uint64_t seed);

// A folder tree of "files" typical ordinary case files below "root", at
// most "filesPerFolder" in each folder, the folders two levels deep
// ("site-NN/batch-NN/case NNNNNN.kvr"). File i uses seed "seed + i". False
// with "*error" set when a folder or file cannot be written.
bool WriteCaseTree(const std::filesystem::path& root, std::int64_t files,
                   std::int64_t filesPerFolder, std::uint64_t seed,
                   std::string* error);

}  // namespace quillfern::bench

#endif  // QUILLFERN_BENCH_CASE_GENERATOR_H_
