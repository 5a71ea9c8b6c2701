// The pace of a drawing run's R processes: what the run measures of them,
// whether another process pays for its start, and the time left.
#ifndef QUILLFERN_DRAWING_PACE_H_
#define QUILLFERN_DRAWING_PACE_H_

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace quillfern {

// The first pictures an R process draws pay once for what R compiles and
// loads to draw with: here the first two took 64 and 93 ms against about
// 9 ms afterwards. The pace is taken from the pictures after these, so
// that it does not overstate the work left; paired runs at 57 to 975
// pictures found 8 the best (bench/README.md).
inline constexpr int kFirstUsePictures = 8;

// The pictures a process draws at its pace: those after its first-use ones.
inline int PacedPictures(int done) {
  return done > kFirstUsePictures ? done - kFirstUsePictures : 0;
}

// About how many seconds are left when "paced" pictures, drawn past each
// process's first-use pictures, took the processes "pacedSeconds" in all
// (each its own time), and "left" pictures are still to draw by
// "processes" drawing at once: what a picture takes one process, times the
// pictures left, shared by the processes. -1 when nothing is left (there
// is no time left to tell once the last picture is done), and while too
// little is known to tell: fewer than 5 such pictures, or less than half a
// second of them.
int EstimateSecondsLeft(double pacedSeconds, int paced, int left,
                        int processes = 1);

// What decides whether another R process is started during a drawing run.
struct DrawingPace {
  unsigned processes = 0;  // R processes running, or starting
  unsigned starting = 0;   // of them, those that have not yet drawn
  unsigned jobs = 1;       // R processes at most
  int picturesLeft = 0;    // of the cases no process has taken yet
  // Seconds a picture takes one process at its pace, and seconds an R
  // process costs before it draws at that pace (its start, and what its
  // first pictures take beyond it), as measured in the run; -1 while
  // unknown.
  double secondsPerPicture = -1;
  double startSeconds = -1;
};

// Whether starting one more R process pays: the first always does, when
// anything is to be drawn; another only within "jobs", once both times are
// measured, and when what the processes (those starting included) still
// have to draw takes clearly longer than starting one.
bool AnotherProcessPays(const DrawingPace& pace);

// "about 2 min left", "about 40 s left", "a few seconds left" for a
// DrawProgress::secondsLeft that is not -1; empty for -1.
std::string TimeLeftText(int secondsLeft);

// What the calling thread of a drawing run measures of its processes, told
// in the order things happened to each. Process numbers are those
// Launched() gave.
class PoolPace {
 public:
  using Clock = std::chrono::steady_clock;

  // A process is started at "at"; its number.
  std::size_t Launched(Clock::time_point at);
  // R asked for its first case. A process kept from an earlier drawing
  // was ready at once; "keptStartSeconds" is then what its start cost when
  // it started (-1 for a fresh process, or when not known).
  void Ready(std::size_t process, double keptStartSeconds = -1);
  void PictureStarted(std::size_t process, Clock::time_point at);
  void PictureDone(std::size_t process, Clock::time_point at);
  void Ended(std::size_t process);

  unsigned running() const { return running_; }
  unsigned starting() const { return starting_; }
  int done() const { return done_; }
  int started() const { return started_; }
  // Processes that have started drawing and have not ended.
  int drawing() const;

  // Seconds a picture takes one process past its first-use pictures; -1
  // while no process has drawn one.
  double SecondsPerPicture(Clock::time_point now) const;
  // What starting a process costs before it draws at the pace: the most
  // any process of the run paid (or a kept one paid when it started);
  // -1 while unknown.
  double StartSeconds(Clock::time_point now) const;
  // What one process paid, -1 while unknown.
  double StartSecondsOf(std::size_t process, Clock::time_point now) const;
  // The time left of "expected" pictures (DrawProgress::secondsLeft).
  int SecondsLeft(int expected, Clock::time_point now) const;
  // What AnotherProcessPays() decides on.
  DrawingPace Pace(unsigned jobs, int picturesLeft,
                   Clock::time_point now) const;

 private:
  struct Process {
    Clock::time_point launched;
    bool ready = false;
    bool drawing = false;
    bool ended = false;
    double keptStartSeconds = -1;
    bool kept = false;
    Clock::time_point paced;  // when its last first-use picture was done
    Clock::time_point lastDone;
    int done = 0;
  };
  // The seconds the processes spent drawing past their first-use
  // pictures, and those pictures.
  double PacedSeconds(Clock::time_point now, int* pictures) const;

  std::vector<Process> processes_;
  unsigned running_ = 0;
  unsigned starting_ = 0;
  int done_ = 0;
  int started_ = 0;
};

}  // namespace quillfern

#endif  // QUILLFERN_DRAWING_PACE_H_
