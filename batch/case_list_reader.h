// Reads the case files of a case list on worker threads, ahead of the
// caller, who takes the results one by one in listing order.
#ifndef QUILLFERN_BATCH_CASE_LIST_READER_H_
#define QUILLFERN_BATCH_CASE_LIST_READER_H_

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "casefile/rejection.h"
#include "convert/case_file.h"

namespace quillfern {

// One case file read and checked.
struct CaseReadResult {
  bool converted = false;
  Rejection rejection;  // why it did not convert
  // The file's bytes as read, when it could be read: their size and
  // SHA-256.
  bool digested = false;
  std::uintmax_t size = 0;
  std::string sha256;
  // When it converted. The read function finds here, already cleared, a
  // content given back with GiveBack() when there is one, and makes one
  // otherwise.
  std::unique_ptr<CaseContent> content;
};

class CaseListReader {
 public:
  // Reads entry "index" into "*result"; "scratch" is space kept by
  // the calling thread from entry to entry. Called on the worker threads,
  // for different entries at once.
  using ReadFunction = std::function<void(
      std::size_t index, CaseScratch& scratch, CaseReadResult* result)>;

  // Reads "count" entries with up to "jobs" worker threads; with 0 or 1 (or
  // when no thread can be started) each entry is read on the calling thread
  // when it is taken. One worker starts at once and another only when the
  // caller had to wait for an entry, so that small entries, whose reading
  // costs less than handing them over, are not spread over threads that
  // only wake each other. At most a few entries per worker are read ahead,
  // and no further entry once those not taken yet hold tens of megabytes of
  // case files (their CaseReadResult::size), so memory grows neither with
  // the length of the list nor with its number of huge case files.
  CaseListReader(std::size_t count, unsigned jobs, ReadFunction read);
  // Stops the workers; entries read ahead and not taken are dropped.
  ~CaseListReader();

  CaseListReader(const CaseListReader&) = delete;
  CaseListReader& operator=(const CaseListReader&) = delete;

  // The result of the next entry: 0, 1, 2 and so on, each once. An
  // exception that reading the entry threw is thrown here.
  CaseReadResult TakeNext();

  // Takes back the content of a result that has been used, to read a later
  // entry into; a content that holds on to much memory (a huge case) is
  // freed instead.
  void GiveBack(std::unique_ptr<CaseContent> content);

  // The number of worker threads running (0 when reading on the caller);
  // it grows while the caller waits for entries, up to "jobs".
  std::size_t workerCount() const { return workers_.size(); }

  // One thread per processor core, or 1 when that is unknown.
  static unsigned DefaultJobs();

 private:
  struct Slot {
    bool ready = false;
    std::uintmax_t bytes = 0;  // the entry's CaseReadResult::size
    CaseReadResult result;
    std::exception_ptr error;
  };

  void Work();
  void Stop();
  // Starts one more worker, with "mutex_" held; false when none could be
  // started.
  bool StartWorker();
  // Entries that may be read ahead of the caller: a few per worker.
  std::size_t Window() const;
  // Whether a worker may start on the next entry; with "mutex_" held.
  bool RoomToRead() const;
  // A content given back, cleared, or null; with "mutex_" held when there
  // are workers.
  std::unique_ptr<CaseContent> TakeSpare();

  const std::size_t count_;
  const ReadFunction read_;
  std::size_t maxWorkers_ = 0;
  CaseScratch callerScratch_;  // when reading on the calling thread

  std::mutex mutex_;
  // Each is notified only when its waiters can go on: the caller when the
  // entry it waits for is filled; the workers when half of the window is
  // free again (so that one wake-up hands over several entries), or once
  // the bytes ahead are below their bound again, or at stop.
  std::condition_variable readyChanged_;
  std::condition_variable roomChanged_;
  std::vector<Slot> slots_;  // entry i in slots_[i % slots_.size()]
  std::vector<std::unique_ptr<CaseContent>> spares_;
  std::size_t nextToRead_ = 0;
  std::size_t nextToTake_ = 0;
  // The bytes of the entries read and not taken yet.
  std::uintmax_t bytesAhead_ = 0;
  bool callerWaiting_ = false;
  std::size_t workersWaiting_ = 0;
  // A worker started for a waiting caller has not read its first entry
  // yet: no other starts until it has, so that a caller waiting for the
  // thread to get going does not start the rest as well.
  bool starting_ = false;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_CASE_LIST_READER_H_
