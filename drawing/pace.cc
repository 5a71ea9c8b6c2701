#include "drawing/pace.h"

#include <algorithm>

namespace quillfern {

namespace {

// The time left is told once this many pictures were drawn at the pace,
// taking the processes this long in all.
constexpr int kPacedBeforeEstimate = 5;
constexpr double kSecondsBeforeEstimate = 0.5;
// Another process is started only when the work left is worth this many
// times its start: while it starts, R competes for the processor with the
// processes already drawing (on a busy machine, for cores that are not
// free), and the pace measured early in a run is rough.
constexpr double kStartMargin = 4.0;

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int EstimateSecondsLeft(double pacedSeconds, int paced, int left,
                        int processes) {
  if (left <= 0 || processes < 1 || paced < kPacedBeforeEstimate ||
      pacedSeconds < kSecondsBeforeEstimate)
    return -1;
  return static_cast<int>(pacedSeconds * left / paced / processes + 0.5);
}

bool AnotherProcessPays(const DrawingPace& pace) {
  if (pace.processes >= pace.jobs) return false;
  if (pace.processes == 0) return pace.picturesLeft > 0;
  if (pace.picturesLeft <= 0 || pace.secondsPerPicture < 0 ||
      pace.startSeconds < 0)
    return false;
  // What the processes still have to draw of the cases nobody has taken,
  // each at the pace measured, against what starting one more costs
  // before it draws at that pace. A process still starting shares the
  // work as well, so that each further start is decided on what is left
  // for it.
  return pace.picturesLeft * pace.secondsPerPicture / pace.processes >
         kStartMargin * pace.startSeconds;
}

std::string TimeLeftText(int secondsLeft) {
  if (secondsLeft < 0) return {};
  if (secondsLeft < 10) return "a few seconds left";
  if (secondsLeft < 55)
    return "about " + std::to_string((secondsLeft + 5) / 10 * 10) + " s left";
  const int minutes = (secondsLeft + 30) / 60;
  if (minutes < 90) return "about " + std::to_string(minutes) + " min left";
  return "about " + std::to_string((minutes + 30) / 60) + " h left";
}

std::size_t PoolPace::Launched(Clock::time_point at) {
  processes_.emplace_back().launched = at;
  ++running_;
  ++starting_;
  return processes_.size() - 1;
}

void PoolPace::Ready(std::size_t process, double keptStartSeconds) {
  Process& p = processes_.at(process);
  if (p.ready || p.ended) return;
  p.ready = true;
  --starting_;
  p.kept = keptStartSeconds >= 0;
  p.keptStartSeconds = keptStartSeconds;
}

void PoolPace::PictureStarted(std::size_t process, Clock::time_point at) {
  Process& p = processes_.at(process);
  (void)at;
  p.drawing = true;
  ++started_;
}

void PoolPace::PictureDone(std::size_t process, Clock::time_point at) {
  Process& p = processes_.at(process);
  ++done_;
  if (++p.done == kFirstUsePictures) p.paced = at;
  p.lastDone = at;
}

void PoolPace::Ended(std::size_t process) {
  Process& p = processes_.at(process);
  if (p.ended) return;
  p.ended = true;
  if (!p.ready) --starting_;
  --running_;
}

int PoolPace::drawing() const {
  return static_cast<int>(
      std::count_if(processes_.begin(), processes_.end(),
                    [](const Process& p) { return p.drawing && !p.ended; }));
}

double PoolPace::PacedSeconds(Clock::time_point now, int* pictures) const {
  double seconds = 0;
  *pictures = 0;
  for (const Process& p : processes_) {
    if (p.done <= kFirstUsePictures) continue;
    // A running process's time runs on to now, so that one held up in a
    // picture slows the pace as it should.
    const Clock::time_point until = p.ended ? p.lastDone : now;
    if (until > p.paced) seconds += Seconds(until - p.paced);
    *pictures += PacedPictures(p.done);
  }
  return seconds;
}

double PoolPace::SecondsPerPicture(Clock::time_point now) const {
  int pictures = 0;
  const double seconds = PacedSeconds(now, &pictures);
  return pictures > 0 ? seconds / pictures : -1;
}

double PoolPace::StartSecondsOf(std::size_t process,
                                Clock::time_point now) const {
  const Process& p = processes_.at(process);
  if (p.kept) return p.keptStartSeconds;
  if (p.done < kFirstUsePictures) return -1;
  const double pace = SecondsPerPicture(now);
  if (pace < 0) return -1;
  return std::max(Seconds(p.paced - p.launched) - kFirstUsePictures * pace,
                  0.0);
}

double PoolPace::StartSeconds(Clock::time_point now) const {
  double most = -1;
  for (std::size_t n = 0; n < processes_.size(); ++n)
    most = std::max(most, StartSecondsOf(n, now));
  return most;
}

int PoolPace::SecondsLeft(int expected, Clock::time_point now) const {
  int paced = 0;
  const double seconds = PacedSeconds(now, &paced);
  return EstimateSecondsLeft(seconds, paced, expected - done_,
                             std::max(drawing(), 1));
}

DrawingPace PoolPace::Pace(unsigned jobs, int picturesLeft,
                           Clock::time_point now) const {
  DrawingPace pace;
  pace.processes = running_;
  pace.starting = starting_;
  pace.jobs = jobs;
  pace.picturesLeft = picturesLeft;
  pace.secondsPerPicture = SecondsPerPicture(now);
  pace.startSeconds = StartSeconds(now);
  return pace;
}

}  // namespace quillfern
