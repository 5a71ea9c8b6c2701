#include "batch/case_list_reader.h"

#include "os/processor_count.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace quillfern {

namespace {

// Entries read ahead per worker: enough that a worker never waits for the
// caller while it writes a case, and that each wake-up of a worker hands
// it several small entries (a wake-up costs about as much as reading one).
constexpr std::size_t kAheadPerWorker = 16;

// Bytes of case files read ahead and not taken yet at which the workers
// stop reading further: many small entries ahead cost next to nothing, a
// few huge ones would be all the memory of a run.
constexpr std::uintmax_t kMaxBytesAhead = std::uintmax_t{32} << 20;

// Contents kept for reuse: at most one per entry that can be under way, and
// none that holds on to more than this (the parts of a huge case).
constexpr std::size_t kMaxSpareCapacity = std::size_t{1} << 20;

}  // namespace

unsigned CaseListReader::DefaultJobs() { return UsableProcessors(); }

CaseListReader::CaseListReader(std::size_t count, unsigned jobs,
                               ReadFunction read)
    : count_(count), read_(std::move(read)) {
  if (jobs <= 1 || count <= 1) return;
  maxWorkers_ = std::min<std::size_t>(jobs, count);
  slots_.resize(maxWorkers_ * kAheadPerWorker);
  std::lock_guard<std::mutex> lock(mutex_);
  // None at all means reading on the calling thread.
  if (!StartWorker()) slots_.clear();
}

CaseListReader::~CaseListReader() { Stop(); }

bool CaseListReader::StartWorker() {
  try {
    workers_.emplace_back(&CaseListReader::Work, this);
  } catch (const std::system_error&) {
    // Fewer threads than asked for still work.
    maxWorkers_ = workers_.size();
    return false;
  }
  return true;
}

std::size_t CaseListReader::Window() const {
  return workers_.size() * kAheadPerWorker;
}

bool CaseListReader::RoomToRead() const {
  return nextToRead_ < count_ && nextToRead_ < nextToTake_ + Window() &&
         bytesAhead_ < kMaxBytesAhead;
}

void CaseListReader::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  roomChanged_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void CaseListReader::Work() {
  CaseScratch scratch;
  bool first = true;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!stopping_ && !RoomToRead()) {
      ++workersWaiting_;
      roomChanged_.wait(lock, [this] { return stopping_ || RoomToRead(); });
      --workersWaiting_;
    }
    if (stopping_) return;
    const std::size_t index = nextToRead_++;
    CaseReadResult result;
    result.content = TakeSpare();
    lock.unlock();
    std::exception_ptr error;
    try {
      read_(index, scratch, &result);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    Slot& slot = slots_[index % slots_.size()];
    slot.bytes = result.size;
    bytesAhead_ += slot.bytes;
    slot.result = std::move(result);
    slot.error = std::move(error);
    slot.ready = true;
    if (first) starting_ = first = false;
    if (callerWaiting_ && index == nextToTake_) readyChanged_.notify_one();
  }
}

CaseReadResult CaseListReader::TakeNext() {
  if (workers_.empty()) {
    CaseReadResult result;
    result.content = TakeSpare();
    read_(nextToTake_++, callerScratch_, &result);
    return result;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  Slot& slot = slots_[nextToTake_ % slots_.size()];
  if (!slot.ready) {
    // The workers do not keep up: one more may.
    if (workers_.size() < maxWorkers_ && !starting_ && StartWorker())
      starting_ = true;
    callerWaiting_ = true;
    readyChanged_.wait(lock, [&slot] { return slot.ready; });
    callerWaiting_ = false;
  }
  CaseReadResult result = std::move(slot.result);
  const std::exception_ptr error = std::move(slot.error);
  // Workers kept back by the bytes ahead go on as soon as there is room:
  // such entries are few and each takes long to read. Those kept back by
  // the number of entries ahead wait until half of the window is free.
  const bool overBytes = bytesAhead_ >= kMaxBytesAhead;
  bytesAhead_ -= slot.bytes;
  slot = Slot{};
  ++nextToTake_;
  const std::size_t free = nextToTake_ + Window() - nextToRead_;
  const bool wake = workersWaiting_ > 0 && RoomToRead() &&
                    (overBytes || free >= Window() / 2);
  lock.unlock();
  if (wake) roomChanged_.notify_all();
  if (error) std::rethrow_exception(error);
  return result;
}

std::unique_ptr<CaseContent> CaseListReader::TakeSpare() {
  if (spares_.empty()) return nullptr;
  std::unique_ptr<CaseContent> content = std::move(spares_.back());
  spares_.pop_back();
  return content;
}

void CaseListReader::GiveBack(std::unique_ptr<CaseContent> content) {
  if (!content || content->capacityBytes() > kMaxSpareCapacity) return;
  content->Clear();
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  if (!workers_.empty()) lock.lock();
  if (spares_.size() < std::max<std::size_t>(slots_.size(), 1))
    spares_.push_back(std::move(content));
}

}  // namespace quillfern
