#include "batch/case_list_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <string>

namespace quillfern {
namespace {

// Entry i is "converted" when i is even, and carries i as its line.
void Mark(std::size_t i, CaseReadResult* result) {
  result->converted = i % 2 == 0;
  result->rejection.line = static_cast<int>(i);
}

TEST(CaseListReaderTest, ResultsComeInListingOrderWhateverTheJobs) {
  for (unsigned jobs : {0u, 1u, 2u, 4u, 8u}) {
    CaseListReader reader(
        100, jobs,
        [](std::size_t i, CaseScratch&, CaseReadResult* r) { Mark(i, r); });
    // One worker reads at first; more start only for a caller that waits.
    if (jobs > 1) {
      EXPECT_EQ(reader.workerCount(), 1u) << jobs;
    }
    for (std::size_t i = 0; i < 100; ++i) {
      const CaseReadResult result = reader.TakeNext();
      ASSERT_EQ(result.rejection.line, static_cast<int>(i)) << jobs;
      ASSERT_EQ(result.converted, i % 2 == 0) << jobs;
    }
    if (jobs > 1) {
      EXPECT_GE(reader.workerCount(), 1u) << jobs;
      EXPECT_LE(reader.workerCount(), jobs) << jobs;
    }
  }
}

// Entry 0 is finished only after entry 3: the caller still gets 0 first.
TEST(CaseListReaderTest, LaterEntryFinishingFirstWaitsForItsTurn) {
  // Declared before the reader, so they outlive its workers, which its destructor joins.
  std::mutex mutex;
  std::condition_variable changed;
  bool thirdRead = false;
  bool timedOut = false;
  CaseListReader reader(
      6, 2, [&](std::size_t i, CaseScratch&, CaseReadResult* r) {
        std::unique_lock<std::mutex> lock(mutex);
        if (i == 0) {
          timedOut = !changed.wait_for(lock, std::chrono::seconds(60),
                                       [&] { return thirdRead; });
        }
        if (i == 3) {
          thirdRead = true;
          changed.notify_all();
        }
        Mark(i, r);
      });
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(reader.TakeNext().rejection.line, static_cast<int>(i));
  EXPECT_FALSE(timedOut);
}

// The workers stay within a few entries of the caller, however long the
// list (16 per worker), and within a few huge ones: no entry is started
// once those read and not taken hold 32 MiB of case files, so that each
// worker reads at most one more.
TEST(CaseListReaderTest, ReadsOnlyAFewEntriesAhead) {
  struct Case {
    std::uintmax_t size;
    std::size_t mostAhead;
  };
  for (const Case c : {Case{2000, 32}, Case{std::uintmax_t{20} << 20, 4}}) {
    SCOPED_TRACE(c.size);
    std::atomic<std::size_t> taken{0};
    std::atomic<std::size_t> mostAhead{0};
    CaseListReader reader(
        2000, 2, [&](std::size_t i, CaseScratch&, CaseReadResult* r) {
          const std::size_t ahead = i - std::min(i, taken.load());
          std::size_t most = mostAhead.load();
          while (ahead > most &&
                 !mostAhead.compare_exchange_weak(most, ahead)) {
          }
          Mark(i, r);
          r->size = c.size;
        });
    for (std::size_t i = 0; i < 2000; ++i) {
      EXPECT_EQ(reader.TakeNext().rejection.line, static_cast<int>(i));
      taken = i + 1;
    }
    EXPECT_LE(mostAhead.load(), c.mostAhead);
  }
}

TEST(CaseListReaderTest, ExceptionOfAnEntryReachesTheCallerAtThatEntry) {
  for (unsigned jobs : {1u, 3u}) {
    CaseListReader reader(50, jobs,
                          [](std::size_t i, CaseScratch&, CaseReadResult* r) {
                            if (i == 2) throw std::runtime_error("entry 2");
                            Mark(i, r);
                          });
    EXPECT_EQ(reader.TakeNext().rejection.line, 0) << jobs;
    EXPECT_EQ(reader.TakeNext().rejection.line, 1) << jobs;
    // The reader moves past entry 2 before the exception gets out, so the next call yields 3.
    EXPECT_THROW(reader.TakeNext(), std::runtime_error) << jobs;
    EXPECT_EQ(reader.TakeNext().rejection.line, 3) << jobs;
    // The rest is never taken: the workers stop when the reader goes.
  }
}

}  // namespace
}  // namespace quillfern
