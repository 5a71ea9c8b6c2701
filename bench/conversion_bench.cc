// Converting one case held in memory: typical ordinary cases, and huge
// ordinary and DVI cases at one, two and four times their base size. The
// base sizes are those that bench/compare.sh times as whole runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/case_generator.h"
#include "convert/case_file.h"

namespace quillfern::bench {
namespace {

constexpr std::int64_t kHugePersons = 100000;
constexpr std::int64_t kHugeRelations = 100000;
constexpr std::int64_t kHugePedigrees = 10;
constexpr std::int64_t kDviFamilies = 10000;
constexpr std::int64_t kDviFamilySize = 10;
constexpr std::uint64_t kSeed = 1;

// Generated once per size for the whole run of the benchmark binary.
const std::string& HugeOrdinaryText(std::int64_t scale) {
  static std::map<std::int64_t, std::string> texts;
  auto [it, added] = texts.try_emplace(scale);
  if (added) {
    it->second = OrdinaryCaseText(
        HugeShape(kHugePersons * scale, kHugeRelations * scale, kHugePedigrees),
        kSeed);
  }
  return it->second;
}

const std::string& DviText(std::int64_t scale) {
  static std::map<std::int64_t, std::string> texts;
  auto [it, added] = texts.try_emplace(scale);
  if (added) {
    DviShape shape;
    shape.families = kDviFamilies * scale;
    shape.familySize = kDviFamilySize;
    it->second = DviCaseText(shape, kSeed);
  }
  return it->second;
}

// Converts "text" once per iteration and reports input bytes per second.
// Every iteration starts from empty outputs, as a run with one huge case
// does: growing the statements is part of the cost.
void ConvertEachIteration(benchmark::State& state, const std::string& text,
                          std::int64_t itemsPerConversion) {
  std::size_t statementsSize = 0;
  for (auto _ : state) {
    std::vector<std::string> pedigreeNames;
    std::string affectedList;
    std::string statements;
    bool isDvi = false;
    const bool ok =
        ConvertCaseText(text, pedigreeNames, affectedList, statements, &isDvi);
    if (!ok) {
      state.SkipWithError("the generated case did not convert");
      return;
    }
    statementsSize = statements.size();
    benchmark::DoNotOptimize(statements.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * itemsPerConversion);
  state.counters["case_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["statements_MB"] = static_cast<double>(statementsSize) / 1e6;
}

// A mix of 256 typical cases, one converted per iteration.
void BM_ConvertTypicalOrdinary(benchmark::State& state) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> result;
    for (std::uint64_t seed = 1; seed <= 256; ++seed)
      result.push_back(OrdinaryCaseText(TypicalShape(seed), seed));
    return result;
  }();
  std::vector<std::string> pedigreeNames;
  std::string affectedList;
  std::string statements;
  bool isDvi = false;
  std::size_t next = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const std::string& text = texts[next];
    next = (next + 1) % texts.size();
    if (!ConvertCaseText(text, pedigreeNames, affectedList, statements,
                         &isDvi)) {
      state.SkipWithError("a generated case did not convert");
      return;
    }
    bytes += static_cast<std::int64_t>(text.size());
    benchmark::DoNotOptimize(statements.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertTypicalOrdinary);

// 100,000 persons, 100,000 relations, 10 pedigrees, times the argument.
void BM_ConvertHugeOrdinary(benchmark::State& state) {
  const std::int64_t scale = state.range(0);
  ConvertEachIteration(state, HugeOrdinaryText(scale), kHugePersons * scale);
  state.SetComplexityN(kHugePersons * scale);
}
BENCHMARK(BM_ConvertHugeOrdinary)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// 10,000 families of 10 persons, times the argument.
void BM_ConvertDvi(benchmark::State& state) {
  const std::int64_t scale = state.range(0);
  ConvertEachIteration(state, DviText(scale), kDviFamilies * scale);
  state.SetComplexityN(kDviFamilies * scale);
}
BENCHMARK(BM_ConvertDvi)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace quillfern::bench

BENCHMARK_MAIN();
