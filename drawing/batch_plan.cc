#include "drawing/batch_plan.h"

#include <filesystem>

#include "picture/drawn_picture.h"

namespace quillfern {

bool PlanCases(const BatchResult& batch, std::vector<CaseWork>* work,
               std::string* error) {
  std::size_t pictures = 0;
  for (const CaseOutcome& outcome : batch.cases) {
    if (outcome.pictures.empty()) continue;
    if (!outcome.converted || outcome.sectionEnd <= outcome.drawingBegin ||
        outcome.drawingBegin <= outcome.sectionBegin) {
      *error =
          "The command script holds no section for \"" + outcome.path + "\".";
      return false;
    }
    CaseWork w;
    w.outcome = &outcome;
    w.firstPicture = pictures;
    pictures += outcome.pictures.size();
    for (const ExpectedPicture& picture : outcome.pictures) {
      w.paths.push_back(PicturePath(picture.folder, picture.file));
    }
    work->push_back(std::move(w));
  }
  return true;
}

CaseQueue::CaseQueue(std::vector<CaseWork*> cases) : cases_(std::move(cases)) {
  for (const CaseWork* w : cases_)
    picturesLeft_ += static_cast<int>(w->paths.size());
}

CaseWork* CaseQueue::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_ || next_ >= cases_.size()) return nullptr;
  CaseWork* w = cases_[next_++];
  picturesLeft_ -= static_cast<int>(w->paths.size());
  return w;
}

void CaseQueue::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
}

int CaseQueue::PicturesLeft() {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_ ? 0 : picturesLeft_;
}

std::size_t CaseQueue::CasesLeft() {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_ ? 0 : cases_.size() - next_;
}

}  // namespace quillfern
