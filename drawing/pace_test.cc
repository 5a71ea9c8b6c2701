// The pace of a drawing run's processes, fed with events at chosen times:
// no R, no process, no clock.
#include "drawing/pace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <vector>

namespace quillfern {
namespace {

using Clock = PoolPace::Clock;

Clock::time_point At(double seconds) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(seconds)));
}

// The time a picture takes one process, times the pictures left, shared
// by the processes; nothing to tell once nothing is left.
TEST(EstimateSecondsLeftTest, WhatIsLeftSharedByTheProcesses) {
  const struct {
    double paced;  // seconds the processes spent on their paced pictures
    int pictures, left, processes;
    int seconds;
  } cases[] = {
      {0.4, 50, 100, 1, -1},  // too little time to tell
      {10, 4, 100, 1, -1},    // too few pictures to tell
      {0.5, 5, 10, 1, 1},     // just enough known
      {10, 5, 5, 1, 10},      // half way: as long again
      {30, 5, 1, 1, 6},       // one picture left
      {12, 5, 0, 1, -1},      // the last picture: the time left goes
      {600, 870, 0, 2, -1},   // the last of many
      {12, 6, -1, 1, -1},     // a count past the expected one
      {2, 5, 2995, 1, 1198},  // long runs
      {3600, 10, 9990, 1, 3596400},
      {10, 5, 5, 2, 5},         // two processes: half as long as one
      {20, 10, 1000, 2, 1000},  // 2 s a picture each, 1000 left on two
      {12, 6, 6, 3, 4},         // three
      {10, 5, 5, 0, -1},        // nobody drawing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EstimateSecondsLeft(c.paced, c.pictures, c.left, c.processes),
              c.seconds)
        << c.paced << " s for " << c.pictures << ", " << c.left << " left on "
        << c.processes;
  }
}

TEST(AnotherProcessPaysTest, OnlyWhenTheWorkLeftClearlyOutweighsAStart) {
  const struct {
    const char* what;
    DrawingPace pace;
    bool pays;
  } cases[] = {
      {"the first process, at once", {0, 0, 4, 10, -1, -1}, true},
      {"nothing to draw", {0, 0, 4, 0, -1, -1}, false},
      {"--jobs 1", {1, 0, 1, 1000, 1.0, 2.0}, false},
      {"the bound reached", {3, 0, 3, 1000, 1.0, 2.0}, false},
      {"pace not yet measured", {1, 0, 4, 1000, -1, 2.0}, false},
      {"start-up not yet measured", {1, 0, 4, 1000, 1.0, -1}, false},
      {"a large folder", {1, 0, 4, 1000, 0.1, 5.0}, true},
      {"a small folder", {1, 0, 4, 40, 0.1, 5.0}, false},
      // 20 s of work left against 5 s to start: not clearly worth it.
      {"not clearly", {1, 0, 4, 200, 0.1, 5.0}, false},
      {"just clearly", {1, 0, 4, 201, 0.1, 5.0}, true},
      // Shared by two already, the same work pays for no third.
      {"a third", {2, 0, 4, 300, 0.1, 5.0}, false},
      {"a third, for more", {2, 0, 4, 500, 0.1, 5.0}, true},
      // One still starting shares the work as well: a third is started
      // at once when what is left pays for it, not after the second is up.
      {"a third while the second starts", {2, 1, 4, 500, 0.1, 5.0}, true},
      {"not a third while the second starts", {2, 1, 4, 300, 0.1, 5.0}, false},
      {"no case left to take", {1, 0, 4, 0, 0.1, 5.0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AnotherProcessPays(c.pace), c.pays) << c.what;
}

TEST(TimeLeftTextTest, RoundsToWhatMatters) {
  const struct {
    int seconds;
    const char* text;
  } cases[] = {{-1, ""},
               {0, "a few seconds left"},
               {9, "a few seconds left"},
               {10, "about 10 s left"},
               {44, "about 40 s left"},
               {54, "about 50 s left"},
               {55, "about 1 min left"},
               {89, "about 1 min left"},
               {90, "about 2 min left"},
               {5340, "about 89 min left"},
               {5400, "about 2 h left"}};
  for (const auto& c : cases)
    EXPECT_EQ(TimeLeftText(c.seconds), c.text) << c.seconds;
}

// What R's first pictures in a process cost, in seconds, as measured with
// the real package: the first two pay for what R compiles and loads.
constexpr double kFirstPictures[] = {0.064, 0.093, 0.030, 0.020,
                                     0.015, 0.012, 0.010, 0.010};

// A run of "pictures" on processes that start "startSeconds" after they
// are launched and then draw at "pace" (after their first pictures),
// started as the pace decides (up to "jobs"); the calling thread hears
// every event in order of time, as the pool does.
struct Simulated {
  std::vector<double> launches;  // when each process was launched
  double end = 0;                // when the last picture was done
  // At each picture done: the time left told, and the time truly left.
  std::vector<std::pair<int, double>> told;
  std::vector<int> doneAt;  // the pictures done at each tell
};

Simulated Simulate(int pictures, unsigned jobs, double startSeconds,
                   double pace) {
  Simulated run;
  PoolPace meter;
  struct Process {
    double next = 0;  // when its next happening is due
    bool ready = false;
    int drawn = 0;
    bool busy = false;  // drawing a picture, due at "next"
  };
  std::vector<Process> processes;
  const auto launch = [&](double at) {
    meter.Launched(At(at));
    processes.push_back({at + startSeconds});
    run.launches.push_back(at);
  };
  int handed = 0;
  double now = 0;
  launch(0);
  std::vector<std::pair<double, int>> dones;  // (time, pictures done)
  while (meter.done() < pictures) {
    // The next happening of any process.
    std::size_t p = 0;
    for (std::size_t i = 1; i < processes.size(); ++i) {
      if (processes[i].next < processes[p].next) p = i;
    }
    Process& process = processes[p];
    now = process.next;
    if (!process.ready) {
      process.ready = true;
      meter.Ready(p);
    } else if (process.busy) {
      process.busy = false;
      meter.PictureDone(p, At(now));
      ++process.drawn;
      dones.push_back({now, meter.done()});
      run.told.push_back({meter.SecondsLeft(pictures, At(now)), now});
    }
    if (!process.busy) {
      if (handed < pictures) {
        ++handed;
        meter.PictureStarted(p, At(now));
        process.busy = true;
        process.next =
            now + (process.drawn < 8 ? kFirstPictures[process.drawn] : pace);
      } else {
        process.next = 1e18;  // nothing left for it
      }
    }
    if (AnotherProcessPays(meter.Pace(jobs, pictures - handed, At(now))))
      launch(now);
  }
  run.end = now;
  for (auto& [left, at] : run.told) at = run.end - at;
  return run;
}

// From a tenth of the pictures on, the time left is within a third of the
// truth, however many processes draw; and it goes with the last picture,
// instead of "a few seconds left" staying up.
TEST(PoolPaceTest, TheTimeLeftHoldsAfterATenthAndGoesAtTheEnd) {
  const struct {
    int pictures;
    unsigned jobs;
    double start, pace;
  } runs[] = {{1044, 1, 0.45, 0.060}, {1044, 2, 0.45, 0.060},
              {3911, 2, 0.45, 0.020}, {400, 3, 0.45, 0.200},
              {1044, 2, 1.0, 0.020},  {1044, 3, 1.5, 0.020}};
  for (const auto& r : runs) {
    const Simulated run = Simulate(r.pictures, r.jobs, r.start, r.pace);
    SCOPED_TRACE(::testing::Message() << r.pictures << " pictures, jobs "
                                      << r.jobs << ", " << run.end << " s");
    ASSERT_EQ(run.told.size(), static_cast<std::size_t>(r.pictures));
    for (std::size_t i = r.pictures / 10; i + 1 < run.told.size(); ++i) {
      const auto [told, truth] = run.told[i];
      // Whole seconds: within a third, or a second either way.
      EXPECT_LE(std::abs(told - truth), std::max(0.3 * truth, 1.0))
          << "at " << i + 1 << " done: told " << told << ", truly " << truth;
      if (std::abs(told - truth) > std::max(0.3 * truth, 1.0)) break;
    }
    EXPECT_EQ(run.told.back().first, -1);
    EXPECT_EQ(TimeLeftText(run.told.back().first), "");
  }
}

// A second process pays only where it shortens the run: not for small
// folders, whose first pictures (R's first-use costs) would otherwise
// look like much work left, and at once for large ones; on more cores a
// third where it pays.
TEST(PoolPaceTest, AnotherProcessStartsOnlyWhereItPays) {
  const struct {
    int pictures;
    unsigned jobs;
    std::size_t processes;
  } runs[] = {{10, 2, 1},  {57, 2, 1},   {87, 2, 1},   {100, 2, 1},
              {350, 2, 2}, {1000, 2, 2}, {1000, 3, 3}, {1000, 1, 1}};
  for (const auto& r : runs) {
    // R's start and the real package's pace on this machine.
    const Simulated run = Simulate(r.pictures, r.jobs, 0.25, 0.009);
    EXPECT_EQ(run.launches.size(), r.processes)
        << r.pictures << " pictures, jobs " << r.jobs;
    if (run.launches.size() > 1) {
      // Started as soon as the first process's pace was known: after its
      // first-use pictures and one more.
      EXPECT_LT(run.launches[1], 0.25 + 0.3) << r.pictures << " pictures";
    }
  }
}

TEST(PoolPaceTest, FirstUsePicturesAreNoPartOfThePaceButOfTheStart) {
  PoolPace meter;
  const std::size_t p = meter.Launched(At(0));
  EXPECT_EQ(meter.starting(), 1u);
  meter.Ready(p);
  EXPECT_EQ(meter.starting(), 0u);
  double now = 0.5;  // R started
  for (int i = 0; i < 12; ++i) {
    meter.PictureStarted(p, At(now));
    now += i < 8 ? kFirstPictures[i] : 0.010;
    meter.PictureDone(p, At(now));
    if (i < 8) {
      EXPECT_EQ(meter.SecondsPerPicture(At(now)), -1) << i;
      EXPECT_EQ(meter.StartSeconds(At(now)), -1) << i;
    }
  }
  EXPECT_NEAR(meter.SecondsPerPicture(At(now)), 0.010, 1e-6);
  // R's start, and what its first pictures took beyond the pace.
  double first = 0;
  for (const double seconds : kFirstPictures) first += seconds - 0.010;
  EXPECT_NEAR(meter.StartSeconds(At(now)), 0.5 + first, 1e-6);
  EXPECT_EQ(meter.done(), 12);
  EXPECT_EQ(meter.started(), 12);
}

// A process held up in a picture slows the pace as the time passes, so
// that the cases left go to another; one that has ended stops counting.
TEST(PoolPaceTest, AHeldUpProcessSlowsThePaceAnEndedOneDoesNot) {
  PoolPace meter;
  const std::size_t held = meter.Launched(At(0));
  const std::size_t ended = meter.Launched(At(0));
  for (const std::size_t p : {held, ended}) {
    meter.Ready(p);
    for (int i = 0; i < 10; ++i) {
      meter.PictureStarted(p, At(1 + i * 0.1));
      meter.PictureDone(p, At(1 + (i + 1) * 0.1));
    }
  }
  meter.Ended(ended);
  EXPECT_EQ(meter.running(), 1u);
  EXPECT_EQ(meter.drawing(), 1);
  meter.PictureStarted(held, At(2));
  // The held one: 0.2 s for 2 pictures, then held; the ended one: 0.2 s.
  EXPECT_NEAR(meter.SecondsPerPicture(At(2)), 0.1, 1e-9);
  EXPECT_NEAR(meter.SecondsPerPicture(At(10)), (8.2 + 0.2) / 4, 1e-9);
  EXPECT_GT(meter.SecondsPerPicture(At(100)), 10);
}

// A process kept from an earlier drawing was ready at once; what starting
// one costs is what it cost when it started.
TEST(PoolPaceTest, AKeptProcessBringsWhatItsStartCost) {
  PoolPace meter;
  const std::size_t p = meter.Launched(At(0));
  meter.Ready(p, 0.7);
  EXPECT_DOUBLE_EQ(meter.StartSeconds(At(0)), 0.7);
  EXPECT_DOUBLE_EQ(meter.StartSecondsOf(p, At(0)), 0.7);
  // One that ended before it was ready is no longer starting.
  const std::size_t failed = meter.Launched(At(1));
  EXPECT_EQ(meter.starting(), 1u);
  meter.Ended(failed);
  EXPECT_EQ(meter.starting(), 0u);
  EXPECT_EQ(meter.running(), 1u);
  EXPECT_EQ(meter.StartSecondsOf(failed, At(2)), -1);
}

}  // namespace
}  // namespace quillfern
