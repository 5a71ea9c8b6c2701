// "Draw pictures", the keep-going tick, the progress window, the status
// line and "Open report" on the screen, with a stand-in batch run and
// drawer. What the buttons do, in which order, is the flow's, tested in
// the core.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <thread>

#include "app/draw_progress_dlg.h"
#include "app/qt_platform_operations.h"
#include "app/quillfern_app.h"
#include "app/quillfern_dlg.h"
#include "app/test_support.h"
#include "dialog/flow_for_tests.h"
#include "drawing/fake_drawer_for_tests.h"

namespace quillfern {
namespace {

using testing::DrawUntilCancelled;
using testing::FakeDrawer;
using testing::FakePlatform;
using testing::Picture;
using testing::Recorder;
using testing::RunCall;
using testing::TwoCases;

template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("no control named %s", name);
  return child;
}

QString StatusLine(CQuillfernDlg& dialog) {
  return Child<QLabel>(&dialog, kStatusLineId)->text();
}

void Click(CQuillfernDlg& dialog, const char* id) {
  QTest::mouseClick(Child<QPushButton>(&dialog, id), Qt::LeftButton);
}

}  // namespace

class DrawPicturesTest : public QObject {
  Q_OBJECT

 private slots:
  void newControlsAndTheirStart();
  void tabOrderAndKeys();
  void progressIsShownAndEveryWayToCancelEndsR_data();
  void progressIsShownAndEveryWayToCancelEndsR();
  void statusLineAndOpenReportShowTheRun();
  void progressWindowShowsTheTimeLeft();
  void progressNamesTheCaseAndThePicture();
  void pictureQualityIsChosenForTheDrawing();
};

void DrawPicturesTest::newControlsAndTheirStart() {
  FakePlatform platform;
  FakeDrawer drawer;
  std::vector<RunCall> calls;
  const BatchResult answer;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform, &drawer);

  QCOMPARE(Child<QPushButton>(&dialog, kDrawPicturesId)->text(),
           QStringLiteral("&Draw pictures"));
  QVERIFY(!Child<QPushButton>(&dialog, kDrawPicturesId)->isDefault());
  auto* keepGoing = Child<QCheckBox>(&dialog, kKeepGoingId);
  QCOMPARE(keepGoing->text(),
           QStringLiteral("&Keep going when R cannot draw a pedigree"));
  QVERIFY(keepGoing->isChecked());
  QCOMPARE(StatusLine(dialog), QString());
  auto* openReport = Child<QPushButton>(&dialog, kOpenReportId);
  QCOMPARE(openReport->text(), QStringLiteral("Open &report"));
  QVERIFY(!openReport->isEnabled());
  auto* openFolder = Child<QPushButton>(&dialog, kOpenPicturesFolderId);
  QCOMPARE(openFolder->text(), QStringLiteral("Open &pictures folder"));
  QVERIFY(!openFolder->isEnabled());
  auto* again = Child<QPushButton>(&dialog, kDrawAllAgainId);
  QCOMPARE(again->text(), QStringLiteral("Draw &all again"));
  QVERIFY(again->isEnabled());
  QVERIFY(!again->isDefault());
}

void DrawPicturesTest::tabOrderAndKeys() {
  QTemporaryDir output;
  QVERIFY(output.isValid());
  FakePlatform platform;
  FakeDrawer drawer;
  drawer.answer.status = DrawStatus::kDone;
  std::vector<RunCall> calls;
  const BatchResult answer =
      TwoCases(FromQString(QDir(output.path()).filePath("Rcommands.R")));
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform, &drawer);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));

  // Enter on "Draw pictures" draws.
  Child<QWidget>(&dialog, kCreateFileId)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(),
           Child<QWidget>(&dialog, kDrawPicturesId));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(calls.size(), size_t{1});
  QVERIFY(!calls[0].openScript);
  QCOMPARE(drawer.calls, 1);
  QVERIFY(dialog.isVisible());
  // The keyboard is back on the button once the progress window has gone.
  QTRY_COMPARE(QApplication::focusWidget(),
               Child<QWidget>(&dialog, kDrawPicturesId));

  // With a report to open, Tab reaches every control in reading order.
  QVERIFY(Child<QPushButton>(&dialog, kOpenReportId)->isEnabled());
  Child<QWidget>(&dialog, kCreateFileId)->setFocus();
  for (const char* next :
       {kDrawPicturesId, kDrawAllAgainId, kCloseId, kOpenReportId,
        kPictureQualityId, kFolderPathId, kBrowseId, kIncludeSubdirectoriesId,
        kKeepGoingId, kCreateFileId}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(),
             QString::fromLatin1(next));
  }
  // Space unticks "Keep going"; Enter on "Open report" opens the report.
  auto* keepGoing = Child<QCheckBox>(&dialog, kKeepGoingId);
  keepGoing->setFocus();
  QTest::keyClick(keepGoing, Qt::Key_Space);
  QVERIFY(!keepGoing->isChecked());
  Child<QWidget>(&dialog, kOpenReportId)->setFocus();
  platform.opened.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(platform.opened,
           std::vector<std::string>{
               FromQString(QDir(output.path()).filePath("Rcommands.html"))});
}

void DrawPicturesTest::progressIsShownAndEveryWayToCancelEndsR_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Cancel") << "cancel";
  QTest::newRow("Escape") << "escape";
  QTest::newRow("close button") << "close";
}

// The progress window shows each report; Cancel, Escape and the window's
// close button each end R, and the window stays, saying so, until R has.
void DrawPicturesTest::progressIsShownAndEveryWayToCancelEndsR() {
  QFETCH(QString, how);
  QTemporaryDir output;
  QVERIFY(output.isValid());
  FakePlatform platform;
  FakeDrawer drawer;
  DrawUntilCancelled(drawer, 4);
  std::vector<RunCall> calls;
  const BatchResult answer =
      TwoCases(FromQString(QDir(output.path()).filePath("Rcommands.R")));
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform, &drawer);
  dialog.show();

  // Taken while the progress window is shown: once it shows the last
  // report, it is asked to stop.
  QString title, count, picture, afterCancel;
  int barValue = -1, barMaximum = -1;
  bool ownedByDialog = false, stillShownAfterCancel = false;
  bool pressed = false;
  int ticks = 0;
  QTimer poll;
  poll.setInterval(10);
  connect(&poll, &QTimer::timeout, [&] {
    // Some thousand turns of the dialog's event loop without the progress
    // shown, or without R stopped: it never will be.
    if (++ticks > 3000) drawer.giveUp = true;
    auto* progress =
        qobject_cast<CDrawProgressDlg*>(QApplication::activeModalWidget());
    if (pressed || progress == nullptr) return;
    auto* pictureLabel = Child<QLabel>(progress, kProgressPictureId);
    if (pictureLabel->text() != QStringLiteral("Case A - H2-Unrelated.png"))
      return;
    pressed = true;
    title = progress->windowTitle();
    ownedByDialog = progress->parentWidget() == &dialog;
    count = Child<QLabel>(progress, kProgressCountId)->text();
    picture = pictureLabel->text();
    barValue = Child<QProgressBar>(progress, kProgressBarId)->value();
    barMaximum = Child<QProgressBar>(progress, kProgressBarId)->maximum();
    if (how == "cancel") {
      QTest::mouseClick(Child<QPushButton>(progress, kProgressCancelId),
                        Qt::LeftButton);
    } else if (how == "escape") {
      QTest::keyClick(progress, Qt::Key_Escape);
    } else {
      progress->close();
    }
    afterCancel = pictureLabel->text();
    stillShownAfterCancel = progress->isVisible();
  });
  poll.start();
  Click(dialog, kDrawPicturesId);
  poll.stop();

  QVERIFY(pressed);
  QCOMPARE(title, QStringLiteral("Drawing pictures \u2014 Quillfern"));
  QVERIFY(ownedByDialog);
  // The bar grows with a count that goes past the expected one.
  QCOMPARE(count, QStringLiteral("1 of 4 pictures drawn"));
  QCOMPARE(picture, QStringLiteral("Case A - H2-Unrelated.png"));
  QCOMPARE(barValue, 1);
  QCOMPARE(barMaximum, 4);
  QCOMPARE(afterCancel, QStringLiteral("Stopping R..."));
  QVERIFY(stillShownAfterCancel);
  QVERIFY(drawer.sawCancel);
  QVERIFY(drawer.thread != std::this_thread::get_id());
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QVERIFY(dialog.findChildren<CDrawProgressDlg*>().isEmpty());
}

// The flow's requests on the screen: the status line as it says it, with
// the whole text as a tip, and "Open report" enabled and opening.
void DrawPicturesTest::statusLineAndOpenReportShowTheRun() {
  QTemporaryDir output;
  QVERIFY(output.isValid());
  FakePlatform platform;
  FakeDrawer drawer;
  drawer.answer.status = DrawStatus::kDone;
  drawer.answer.pictures = {Picture("Case A - H1- Father.png", true),
                            Picture("Case A - H2-Unrelated.png", true),
                            Picture("Case B - H1- Mother.png", true)};
  std::vector<RunCall> calls;
  const QString script = QDir(output.path()).filePath("Rcommands.R");
  const BatchResult answer = TwoCases(FromQString(script));
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform, &drawer);
  dialog.show();

  Click(dialog, kDrawPicturesId);

  const QString expected =
      "2 of 2 files converted. 3 of 3 pictures drawn. Script saved to " +
      script;
  auto* line = Child<QLabel>(&dialog, kStatusLineId);
  QCOMPARE(line->toolTip(), expected);
  // Wide enough, the line is the text itself; narrower, it breaks at
  // blanks, and a path too long for a line keeps its start and the
  // script's name. Every line fits, and the window can grow taller.
  dialog.resize(4000, dialog.height());
  QCOMPARE(StatusLine(dialog), expected);
  dialog.resize(dialog.minimumWidth(), dialog.minimumHeight());
  const QString shown = StatusLine(dialog);
  QVERIFY2(shown.contains(QLatin1Char('\n')), qPrintable(shown));
  QVERIFY2(shown.startsWith(QStringLiteral("2 of 2 files converted.")),
           qPrintable(shown));
  QVERIFY2(shown.endsWith(QStringLiteral("Rcommands.R")), qPrintable(shown));
  const QFontMetrics metrics(line->font());
  for (const QString& part : shown.split(QLatin1Char('\n'))) {
    QVERIFY2(metrics.horizontalAdvance(part) <= line->contentsRect().width(),
             qPrintable(part));
  }
  QCOMPARE(line->toolTip(), expected);
  const int height = line->height();
  dialog.resize(dialog.width(), dialog.height() + 50);
  QCOMPARE(line->height(), height + 50);

  auto* openReport = Child<QPushButton>(&dialog, kOpenReportId);
  QVERIFY(openReport->isEnabled());
  platform.opened.clear();
  QTest::mouseClick(openReport, Qt::LeftButton);
  QCOMPARE(platform.opened,
           std::vector<std::string>{
               FromQString(QDir(output.path()).filePath("Rcommands.html"))});
  // The pictures lie in one folder: it opens.
  auto* openFolder = Child<QPushButton>(&dialog, kOpenPicturesFolderId);
  QVERIFY(openFolder->isEnabled());
  platform.opened.clear();
  QTest::mouseClick(openFolder, Qt::LeftButton);
  QCOMPARE(platform.opened, std::vector<std::string>{"Pedigree plots"});

  // "Draw all again" draws, asking for every picture.
  Click(dialog, kDrawAllAgainId);
  QCOMPARE(drawer.redraws, (std::vector<bool>{false, true}));
  QCOMPARE(calls.size(), std::size_t{2});

  // A folder dropped on the window fills the folder box, as if typed, and
  // the status line of the other folder goes.
  QTemporaryDir dropped;
  QVERIFY(dropped.isValid());
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(dropped.path())});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
  enter.setAccepted(false);
  QApplication::sendEvent(&dialog, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(&dialog, &drop);
  QCOMPARE(Child<QLineEdit>(&dialog, kFolderPathId)->text(),
           QDir::toNativeSeparators(dropped.path()));
  QCOMPARE(StatusLine(dialog), QString());
  QVERIFY(!openReport->isEnabled());
  QVERIFY(!openFolder->isEnabled());
  // A file is no folder: not taken.
  QMimeData file;
  file.setUrls({QUrl::fromLocalFile(script)});
  QDragEnterEvent enterFile(QPoint(5, 5), Qt::CopyAction, &file,
                            Qt::LeftButton, Qt::NoModifier);
  enterFile.setAccepted(false);
  QApplication::sendEvent(&dialog, &enterFile);
  QVERIFY(!enterFile.isAccepted());
}

// From the first report the window says what is to be drawn; the case
// file and the picture are each on a line of their own, shortened in the
// middle to fit, whole in their tips.
void DrawPicturesTest::progressNamesTheCaseAndThePicture() {
  QTemporaryDir output;
  QVERIFY(output.isValid());
  FakePlatform platform;
  FakeDrawer drawer;
  const std::string longCase =
      "Saker \xc3\x98/2024/\xc5\x81\xc3\xb3" "d\xc5\xba/" +
      std::string(80, 'x') + "/Paternity 2019-004.kvr";
  drawer.reports = {{0, 189, "", -1, -1, "", 267},
                    {3, 189, "Reference family 1.png", 7, -1, longCase, 267}};
  drawer.waitForCancel = true;
  drawer.answer.status = DrawStatus::kCancelled;
  std::vector<RunCall> calls;
  const BatchResult answer =
      TwoCases(FromQString(QDir(output.path()).filePath("Rcommands.R")));
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform, &drawer);
  dialog.show();

  QString count, caseText, caseTip, picture;
  bool fits = false;
  int ticks = 0;
  QTimer poll;
  poll.setInterval(10);
  connect(&poll, &QTimer::timeout, [&] {
    if (++ticks > 3000) drawer.giveUp = true;
    auto* progress =
        qobject_cast<CDrawProgressDlg*>(QApplication::activeModalWidget());
    if (progress == nullptr || !count.isEmpty()) return;
    auto* caseLabel = Child<QLabel>(progress, kProgressCaseId);
    if (caseLabel->text().isEmpty()) return;
    count = Child<QLabel>(progress, kProgressCountId)->text();
    caseText = caseLabel->text();
    caseTip = caseLabel->toolTip();
    picture = Child<QLabel>(progress, kProgressPictureId)->text();
    fits = QFontMetrics(caseLabel->font()).horizontalAdvance(caseText) <=
           caseLabel->contentsRect().width();
    progress->reject();
  });
  poll.start();
  Click(dialog, kDrawPicturesId);
  poll.stop();

  QCOMPARE(count, QStringLiteral("3 of 189 pictures drawn, 267 unchanged"));
  QCOMPARE(picture, QStringLiteral("Reference family 1.png"));
  QCOMPARE(caseTip, ToQString(longCase));
  QVERIFY2(caseText.contains(QChar(0x2026)), qPrintable(caseText));
  QVERIFY2(caseText.startsWith(QStringLiteral("Saker \u00d8")),
           qPrintable(caseText));
  QVERIFY2(caseText.endsWith(QStringLiteral("Paternity 2019-004.kvr")) ||
               caseText.endsWith(QStringLiteral(".kvr")),
           qPrintable(caseText));
  QVERIFY(fits);
}

// The time left that the drawing reports reaches the progress window's
// count line, as it is reported, until it can no longer be estimated.
void DrawPicturesTest::progressWindowShowsTheTimeLeft() {
  QTemporaryDir output;
  QVERIFY(output.isValid());
  FakePlatform platform;
  FakeDrawer drawer;
  DrawUntilCancelled(drawer, 4);
  drawer.reports = {{0, 4, "", -1, -1},
                    {1, 4, "Case A - H1- Father.png", 0, 12},
                    {2, 4, "Case A - H2-Unrelated.png", 1, 125}};
  std::vector<RunCall> calls;
  const BatchResult answer =
      TwoCases(FromQString(QDir(output.path()).filePath("Rcommands.R")));
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform, &drawer);
  dialog.show();

  QString count;
  int ticks = 0;
  QTimer poll;
  poll.setInterval(10);
  connect(&poll, &QTimer::timeout, [&] {
    if (++ticks > 3000) drawer.giveUp = true;
    auto* progress =
        qobject_cast<CDrawProgressDlg*>(QApplication::activeModalWidget());
    if (!count.isEmpty() || progress == nullptr) return;
    if (Child<QLabel>(progress, kProgressPictureId)->text() !=
        QStringLiteral("Case A - H2-Unrelated.png"))
      return;
    count = Child<QLabel>(progress, kProgressCountId)->text();
    QTest::mouseClick(Child<QPushButton>(progress, kProgressCancelId),
                      Qt::LeftButton);
  });
  poll.start();
  Click(dialog, kDrawPicturesId);
  poll.stop();

  QCOMPARE(count, QStringLiteral("2 of 4 pictures drawn, about 2 min left"));
}

// The quality box offers the three choices, "Screen" first; what it shows
// when "Draw pictures" is clicked is how the pictures are drawn, and it
// stays chosen.
void DrawPicturesTest::pictureQualityIsChosenForTheDrawing() {
  QTemporaryDir output;
  QVERIFY(output.isValid());
  FakePlatform platform;
  FakeDrawer drawer;
  drawer.answer.status = DrawStatus::kDone;
  std::vector<RunCall> calls;
  const BatchResult answer =
      TwoCases(FromQString(QDir(output.path()).filePath("Rcommands.R")));
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform, &drawer);
  dialog.show();

  auto* quality = Child<QComboBox>(&dialog, kPictureQualityId);
  QStringList items;
  for (int i = 0; i < quality->count(); ++i) items << quality->itemText(i);
  QCOMPARE(items, (QStringList{QStringLiteral("Screen"),
                               QStringLiteral("Print (300 dpi)"),
                               QStringLiteral("Vector (SVG)")}));
  QCOMPARE(quality->currentText(), QStringLiteral("Screen"));

  Click(dialog, kDrawPicturesId);
  quality->setFocus();
  QTest::keyClick(quality, Qt::Key_Down);
  QCOMPARE(quality->currentText(), QStringLiteral("Print (300 dpi)"));
  Click(dialog, kDrawPicturesId);
  QTest::keyClick(quality, Qt::Key_Down);
  Click(dialog, kDrawAllAgainId);

  QCOMPARE(drawer.choices,
           (std::vector<PictureChoice>{{PictureQuality::kScreen, true},
                                       {PictureQuality::kPrint, true},
                                       {PictureQuality::kVector, true}}));
  QCOMPARE(quality->currentText(), QStringLiteral("Vector (SVG)"));
}

}  // namespace quillfern

int main(int argc, char** argv) {
  quillfern::CQuillfernApp app(argc, argv);
  quillfern::DrawPicturesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "draw_pictures_test.moc"
