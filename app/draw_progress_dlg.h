// The window shown while R draws: pictures done of pictures expected (and
// those left alone), the case file and the picture being drawn, each
// shortened in the middle to fit, and Cancel.
#ifndef QUILLFERN_APP_DRAW_PROGRESS_DLG_H_
#define QUILLFERN_APP_DRAW_PROGRESS_DLG_H_

#include <QDialog>

#include "driver/draw_outcome.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace quillfern {

inline constexpr char kProgressCountId[] = "1010";
inline constexpr char kProgressPictureId[] = "1011";
inline constexpr char kProgressBarId[] = "1012";
inline constexpr char kProgressCaseId[] = "1015";
// Cancel carries the identifier of the dialog keys' cancel command.
inline constexpr char kProgressCancelId[] = "2";

class CDrawProgressDlg : public QDialog {
  Q_OBJECT

 public:
  CDrawProgressDlg(QWidget* parent, int expectedPictures);

  void ShowProgress(const DrawProgress& progress);

  // Cancel, Escape and the window's close button ask once to stop R; the
  // window stays until whoever showed it closes it, when R has ended.
  void reject() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 signals:
  void cancelRequested();

 private:
  // Shows "text" in "label", shortened to its width; the whole as its tip.
  static void FitLabel(QLabel* label, const std::string& text);

  QLabel* count_;
  QLabel* case_;
  QLabel* picture_;
  std::string caseText_;
  std::string pictureText_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  bool cancelling_ = false;
};

}  // namespace quillfern

#endif  // QUILLFERN_APP_DRAW_PROGRESS_DLG_H_
