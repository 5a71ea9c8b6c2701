// The main dialog's wiring: controls, keyboard, the About entry and what
// "Create file" and "Browse..." hand on. What the buttons do is the flow's,
// tested in the core.
#include "app/quillfern_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/about_dlg.h"
#include "app/qt_platform_operations.h"
#include "app/quillfern_app.h"
#include "app/test_support.h"
#include "dialog/flow_for_tests.h"

namespace quillfern {
namespace {

using testing::FakePlatform;
using testing::ModalWatcher;

using testing::Recorder;
using testing::RunCall;

// Types "text" key by key, letters outside ASCII included.
void TypeInto(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c),
                        Qt::NoModifier);
  }
}

template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("no control named %s", name);
  return child;
}

}  // namespace

class QuillfernDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void initialState();
  void tabOrderAndFocus();
  void createFileWithEmptyFolderShowsOnlyTheMessage();
  void createFilePassesTheControls_data();
  void createFilePassesTheControls();
  void enterClicksTheFocusedButton();
  void aboutEntryOpensAndClosesTheAboutBox();
  void dialogEnds_data();
  void dialogEnds();
  void browseFillsOnlyTheFolderBox();
  void widerWindowStretchesTheFolderBox();
  void altWithALetterReachesEachControl();
  void aboutIsInTheHelpMenu();
  void longOutcomeIsShownWhole();
  void openerThatFailsLaterIsSaid();
};

void QuillfernDlgTest::initialState() {
  FakePlatform platform;
  std::vector<RunCall> calls;
  const BatchResult answer;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform);

  QCOMPARE(dialog.windowTitle(), QStringLiteral("Quillfern"));
  QVERIFY(!dialog.windowIcon().isNull());
  QCOMPARE(Child<QLabel>(&dialog, kFolderLabelName)->text(),
           QStringLiteral("&Folder path"));
  QCOMPARE(Child<QLineEdit>(&dialog, kFolderPathId)->text(), QString());
  auto* tick = Child<QCheckBox>(&dialog, kIncludeSubdirectoriesId);
  QCOMPARE(tick->text(), QStringLiteral("&Include subdirectories"));
  QVERIFY(!tick->isChecked());
  const std::pair<const char*, const char*> buttons[] = {
      {kCreateFileId, "&Create file"},
      {kCloseId, "C&lose"},
      {kBrowseId, "&Browse..."},
  };
  for (const auto& [id, text] : buttons) {
    auto* button = Child<QPushButton>(&dialog, id);
    QCOMPARE(button->text(), QString::fromLatin1(text));
    QVERIFY2(!button->isDefault(), id);
  }
  QCOMPARE(dialog.folderPath(), QString());
  QCOMPARE(dialog.folderLabel(), QStringLiteral("&Folder path"));
  QVERIFY(!dialog.includeSubdirectories());
  QVERIFY(calls.empty());
  QVERIFY(platform.messages.empty());
}

void QuillfernDlgTest::tabOrderAndFocus() {
  FakePlatform platform;
  std::vector<RunCall> calls;
  const BatchResult answer;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));

  // The folder comes first, in the keyboard's order as on the screen.
  QCOMPARE(QApplication::focusWidget(), Child<QWidget>(&dialog, kFolderPathId));
  // The label takes no focus, nor do the buttons that have nothing to
  // open yet; Tab goes round.
  for (const char* next :
       {kBrowseId, kIncludeSubdirectoriesId, kKeepGoingId, kCreateFileId,
        kDrawPicturesId, kDrawAllAgainId, kCloseId, kPictureQualityId,
        kFolderPathId}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Child<QWidget>(&dialog, next));
  }
}

void QuillfernDlgTest::createFileWithEmptyFolderShowsOnlyTheMessage() {
  // The program's own batch run and message boxes.
  CQuillfernDlg dialog;
  dialog.show();
  auto* tick = Child<QCheckBox>(&dialog, kIncludeSubdirectoriesId);
  tick->setChecked(true);

  QString title, text;
  QMessageBox::Icon icon = QMessageBox::Information;
  QMessageBox::StandardButtons boxButtons;
  ModalWatcher watcher([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) {
      modal->close();
      return;
    }
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    boxButtons = box->standardButtons();
    box->button(QMessageBox::Ok)->click();
  });
  QTest::mouseClick(Child<QPushButton>(&dialog, kCreateFileId), Qt::LeftButton);

  QCOMPARE(watcher.seen(), 1);
  QCOMPARE(text, QStringLiteral("Please select a directory"));
  QCOMPARE(title, QStringLiteral("Quillfern"));
  // A folder to name is the user's to put right.
  QCOMPARE(icon, QMessageBox::Warning);
  QCOMPARE(boxButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
  // Nothing in the dialog changed, and it is still there.
  QVERIFY(dialog.isVisible());
  QCOMPARE(Child<QLineEdit>(&dialog, kFolderPathId)->text(), QString());
  QVERIFY(tick->isChecked());
}

void QuillfernDlgTest::createFilePassesTheControls_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("tick");
  QTest::addColumn<bool>("keepGoing");
  QTest::addColumn<QByteArray>("expected");
  QTest::newRow("plain, unticked")
      << "/home/ann/cases" << false << true << QByteArray("/home/ann/cases");
  // Used exactly as typed: no trimming, no separator added or removed.
  QTest::newRow("blanks and trailing separator")
      << "  C:\\Cases\\ " << true << false << QByteArray("  C:\\Cases\\ ");
  QTest::newRow("non-ASCII") << QStringLiteral("/srv/F\u00e4lle 2") << true
                             << true << QByteArray("/srv/F\xc3\xa4lle 2");
}

void QuillfernDlgTest::createFilePassesTheControls() {
  QFETCH(QString, typed);
  QFETCH(bool, tick);
  QFETCH(bool, keepGoing);
  QFETCH(QByteArray, expected);
  FakePlatform platform;
  std::vector<RunCall> calls;
  const BatchResult answer;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform);
  dialog.show();
  auto* folder = Child<QLineEdit>(&dialog, kFolderPathId);
  TypeInto(folder, typed);
  if (tick) {
    QTest::mouseClick(Child<QCheckBox>(&dialog, kIncludeSubdirectoriesId),
                      Qt::LeftButton);
  }
  // "Keep going" starts ticked.
  if (!keepGoing)
    QTest::mouseClick(Child<QCheckBox>(&dialog, kKeepGoingId), Qt::LeftButton);

  QTest::mouseClick(Child<QPushButton>(&dialog, kCreateFileId), Qt::LeftButton);

  QCOMPARE(calls.size(), size_t{1});
  QCOMPARE(QByteArray::fromStdString(calls[0].folderPath), expected);
  QCOMPARE(calls[0].includeSubdirectories, tick);
  QCOMPARE(calls[0].keepGoing, keepGoing);
  QVERIFY(calls[0].openScript);
  QCOMPARE(dialog.folderPath(), typed);
  QCOMPARE(dialog.includeSubdirectories(), tick);
  QCOMPARE(dialog.keepGoing(), keepGoing);
  // The run leaves the controls as they were.
  QCOMPARE(folder->text(), typed);
  QCOMPARE(Child<QCheckBox>(&dialog, kIncludeSubdirectoriesId)->isChecked(),
           tick);
  QVERIFY(platform.messages.empty());
}

void QuillfernDlgTest::enterClicksTheFocusedButton() {
  FakePlatform platform;
  std::vector<RunCall> calls;
  const BatchResult answer;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  Child<QWidget>(&dialog, kCreateFileId)->setFocus();

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

  QCOMPARE(calls.size(), size_t{1});
  QVERIFY(dialog.isVisible());
}

void QuillfernDlgTest::aboutEntryOpensAndClosesTheAboutBox() {
  FakePlatform platform;
  std::vector<RunCall> calls;
  const BatchResult answer;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform);
  dialog.show();
  auto* about = dialog.findChild<QAction*>(kAboutActionId);
  QVERIFY(about != nullptr);
  QCOMPARE(about->text(), QStringLiteral("&About Quillfern..."));
#ifndef Q_OS_WIN
  // Without a system menu the entry is in the dialog's context menu.
  QCOMPARE(dialog.contextMenuPolicy(), Qt::ActionsContextMenu);
  QVERIFY(dialog.actions().contains(about));
#endif

  bool sawAboutBox = false;
  ModalWatcher watcher([&](QWidget* modal) {
    auto* box = qobject_cast<CAboutDlg*>(modal);
    if (box == nullptr) {
      modal->close();
      return;
    }
    sawAboutBox = box->windowTitle() == QStringLiteral("About Quillfern") &&
                  Child<QLabel>(box, kAboutVersionName)->text() ==
                      QStringLiteral("Quillfern, Version " QUILLFERN_VERSION) &&
                  Child<QLabel>(box, kAboutRightsName)
                      ->text()
                      .contains(QStringLiteral("MIT License")) &&
                  !Child<QLabel>(box, kAboutIconName)->pixmap().isNull() &&
                  box->parentWidget() == &dialog;
    QTest::mouseClick(Child<QPushButton>(box, kAboutOkId), Qt::LeftButton);
  });
  about->trigger();

  QCOMPARE(watcher.seen(), 1);
  QVERIFY(sawAboutBox);
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QVERIFY(dialog.isVisible());
  QVERIFY(calls.empty());
}

void QuillfernDlgTest::dialogEnds_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("result");
  QTest::newRow("Escape") << "escape" << int{QDialog::Rejected};
  QTest::newRow("Close button") << "close" << kCloseResult;
  QTest::newRow("Enter on Close") << "enter on close" << kCloseResult;
  QTest::newRow("Enter in the folder box")
      << "enter in folder box" << int{QDialog::Accepted};
}

void QuillfernDlgTest::dialogEnds() {
  QFETCH(QString, how);
  QFETCH(int, result);
  FakePlatform platform;
  std::vector<RunCall> calls;
  const BatchResult answer;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  auto* close = Child<QPushButton>(&dialog, kCloseId);
  // The dialog's result, whatever ended it, is seen by whoever showed it.
  int finished = -1;
  connect(&dialog, &QDialog::finished, [&](int code) { finished = code; });

  if (how == "escape") {
    QTest::keyClick(&dialog, Qt::Key_Escape);
  } else if (how == "close") {
    QTest::mouseClick(close, Qt::LeftButton);
  } else if (how == "enter on close") {
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Return);
  } else {
    auto* folder = Child<QLineEdit>(&dialog, kFolderPathId);
    folder->setFocus();
    QTest::keyClick(folder, Qt::Key_Return);
  }

  QVERIFY(!dialog.isVisible());
  QCOMPARE(finished, result);
  QVERIFY(calls.empty());
}

void QuillfernDlgTest::browseFillsOnlyTheFolderBox() {
  QTemporaryDir picked;
  QVERIFY(picked.isValid());
  FakePlatform platform;
  std::vector<RunCall> calls;
  const BatchResult answer;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform);
  dialog.show();
  auto* folder = Child<QLineEdit>(&dialog, kFolderPathId);
  auto* tick = Child<QCheckBox>(&dialog, kIncludeSubdirectoriesId);
  auto* browse = Child<QPushButton>(&dialog, kBrowseId);
  QTest::keyClicks(folder, "typed by hand");
  tick->setChecked(true);

  // Cancelled: nothing changes, not even the typed text.
  bool ownedByDialog = false;
  {
    ModalWatcher watcher([&](QWidget* modal) {
      auto* picker = qobject_cast<QFileDialog*>(modal);
      ownedByDialog = picker != nullptr && picker->parentWidget() == &dialog &&
                      picker->fileMode() == QFileDialog::Directory;
      modal->close();
    });
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(watcher.seen(), 1);
  }
  QVERIFY(ownedByDialog);
  QCOMPARE(folder->text(), QStringLiteral("typed by hand"));
  QCOMPARE(dialog.folderPath(), QString());
  QVERIFY(tick->isChecked());

  // Confirmed: the folder box and the stored folder take the folder; the
  // tick stays.
  {
    ModalWatcher watcher([&](QWidget* modal) {
      auto* picker = qobject_cast<QFileDialog*>(modal);
      if (picker == nullptr) {
        modal->close();
        return;
      }
      picker->setDirectory(picked.path());
      static_cast<QDialog*>(picker)->accept();  // public there
    });
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(watcher.seen(), 1);
  }
  const QString expected = QDir::toNativeSeparators(picked.path());
  QCOMPARE(folder->text(), expected);
  QCOMPARE(dialog.folderPath(), expected);
  QVERIFY(tick->isChecked());
  QVERIFY(calls.empty());
}

void QuillfernDlgTest::widerWindowStretchesTheFolderBox() {
  FakePlatform platform;
  std::vector<RunCall> calls;
  const BatchResult answer;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  auto* folder = Child<QWidget>(&dialog, kFolderPathId);
  auto* browse = Child<QWidget>(&dialog, kBrowseId);
  auto* create = Child<QWidget>(&dialog, kCreateFileId);
  // Every control lies inside the window, "Browse..." right of the box.
  for (QWidget* control :
       dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    QVERIFY2(dialog.rect().contains(control->geometry()),
             qPrintable(control->objectName()));
  }
  QVERIFY(folder->geometry().right() < browse->geometry().left());
  const QRect folderBefore = folder->geometry();
  const QRect browseBefore = browse->geometry();
  const QRect createBefore = create->geometry();

  dialog.resize(dialog.width() + 120, dialog.height());

  QCOMPARE(folder->geometry(), folderBefore.adjusted(0, 0, 120, 0));
  QCOMPARE(browse->geometry(), browseBefore.translated(120, 0));
  QCOMPARE(create->geometry(), createBefore);
  // It never shrinks below its first size.
  dialog.resize(10, 10);
  QCOMPARE(folder->geometry(), folderBefore);
}

// Every button, tick and the folder's label answers Alt with its letter,
// the letters of dialog/control_texts.h, which the Windows dialog shares.
void QuillfernDlgTest::altWithALetterReachesEachControl() {
  FakePlatform platform;
  std::vector<RunCall> calls;
  const BatchResult answer;  // a run that wrote no script: nothing to draw
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));

  const std::pair<const char*, Qt::Key> buttons[] = {
      {kBrowseId, Qt::Key_B},       {kCreateFileId, Qt::Key_C},
      {kDrawPicturesId, Qt::Key_D}, {kDrawAllAgainId, Qt::Key_A},
      {kOpenReportId, Qt::Key_R},   {kOpenPicturesFolderId, Qt::Key_P},
      {kCloseId, Qt::Key_L}};
  for (const auto& [id, key] : buttons) {
    auto* button = Child<QPushButton>(&dialog, id);
    button->setEnabled(true);
    int clicks = 0;
    // The click itself is not made: the folder picker would open, the
    // dialog would end.
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    QTest::keyClick(&dialog, key, Qt::AltModifier);
    // The button shows itself pressed for a moment, then clicks.
    QTRY_VERIFY2(clicks == 1, id);
  }
  for (const auto& [id, key] : {std::pair{kIncludeSubdirectoriesId, Qt::Key_I},
                                std::pair{kKeepGoingId, Qt::Key_K}}) {
    auto* tick = Child<QCheckBox>(&dialog, id);
    const bool before = tick->isChecked();
    QTest::keyClick(&dialog, key, Qt::AltModifier);
    QTRY_VERIFY2(tick->isChecked() != before, id);
  }
  // The label's letter goes to the folder box.
  Child<QWidget>(&dialog, kCreateFileId)->setFocus();
  QTest::keyClick(&dialog, Qt::Key_F, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget(), Child<QWidget>(&dialog, kFolderPathId));
  QVERIFY(calls.empty());
}

// The About entry is in the Help menu of the menu bar, at the window's
// top, and the window can be minimised and maximised.
void QuillfernDlgTest::aboutIsInTheHelpMenu() {
  FakePlatform platform;
  std::vector<RunCall> calls;
  const BatchResult answer;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  auto* bar = dialog.findChild<QMenuBar*>();
  QVERIFY(bar != nullptr);
  QVERIFY(bar->isVisible());
  QCOMPARE(bar->geometry().top(), 0);
  const QList<QAction*> menus = bar->actions();
  QCOMPARE(menus.size(), 1);
  QCOMPARE(menus[0]->text(), QStringLiteral("&Help"));
  QMenu* help = menus[0]->menu();
  QVERIFY(help != nullptr);
  QVERIFY(help->actions().contains(dialog.findChild<QAction*>(kAboutActionId)));
  // Nothing lies under the bar.
  for (QWidget* control :
       dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (control != bar)
      QVERIFY2(!control->geometry().intersects(bar->geometry()),
               qPrintable(control->objectName()));
  }
  QVERIFY(dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  // Alt+H opens it.
  QTest::keyClick(&dialog, Qt::Key_H, Qt::AltModifier);
  QTRY_VERIFY(help->isVisible());
  help->close();
}

// The longest outcomes (every rejection named, a long path, the report
// that could not be opened) are shown whole: the status area is as tall
// as its lines, inside the window, clear of the buttons under it, also
// when the window is made narrower.
void QuillfernDlgTest::longOutcomeIsShownWhole() {
  FakePlatform platform;
  platform.openSucceeds = false;
  std::vector<RunCall> calls;
  QTemporaryDir output;
  QVERIFY(output.isValid());
  const std::string folder =
      FromQString(output.path()) +
      "/Fallakten 2024/Abstammung/Institut f\xc3\xbcr Rechtsmedizin";
  QVERIFY(QDir().mkpath(ToQString(folder)));
  BatchResult answer;
  answer.folder = folder;
  answer.scriptPath = folder + "/Rcommands.R";
  answer.total = 6;
  for (int i = 0; i < 6; ++i) {
    CaseOutcome rejected;
    rejected.path = "Case " + std::to_string(i) + " of the old series.kvr";
    rejected.rejection = {RejectReason::kUnexpectedEnd, 120 + i};
    answer.cases.push_back(rejected);
  }
  CQuillfernDlg dialog(nullptr, Recorder(&calls, &answer), &platform);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  const QSize first = dialog.size();
  auto* status = Child<QLabel>(&dialog, kStatusLineId);
  auto* below = Child<QWidget>(&dialog, kOpenReportId);

  QTest::mouseClick(Child<QPushButton>(&dialog, kCreateFileId), Qt::LeftButton);
  dialog.findChild<QLineEdit*>(kFolderPathId);
  // The report's path does not open: one line more.
  QTest::mouseClick(Child<QPushButton>(&dialog, kOpenReportId), Qt::LeftButton);

  for (int narrower : {0, 200}) {
    if (narrower > 0) dialog.resize(dialog.width() - narrower, dialog.height());
    const QString shown = status->text();
    QVERIFY2(shown.count('\n') >= 6, qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("could not be opened")));
    const QRect needed = QFontMetrics(status->font())
                             .boundingRect(status->contentsRect(),
                                           Qt::AlignLeft | Qt::AlignTop, shown);
    QTRY_VERIFY2(status->contentsRect().height() >= needed.height(),
                 qPrintable(shown));
    QVERIFY(dialog.rect().contains(status->geometry()));
    QVERIFY(status->geometry().bottom() < below->geometry().top());
    QVERIFY(dialog.rect().contains(below->geometry()));
  }
  QVERIFY(dialog.height() > first.height());
  // Not smaller than its lines need.
  dialog.resize(dialog.width(), first.height());
  QTRY_VERIFY(status->contentsRect().height() >=
              QFontMetrics(status->font())
                  .boundingRect(status->contentsRect(),
                                Qt::AlignLeft | Qt::AlignTop, status->text())
                  .height());
}

// The Qt platform with an opener that finds no program for anything: the
// dialog's status line says so once the opener has ended.
class NoProgramPlatform : public QtPlatformOperations {
 public:
  NoProgramPlatform(const QString& opener, std::string script)
      : QtPlatformOperations(nullptr), script_(std::move(script)) {
    set_opener(opener);
  }
  void ShowMessage(const std::string&, MessageSeverity) override {}
  std::optional<std::string> AskSavePath() override { return script_; }

 private:
  std::string script_;
};

void QuillfernDlgTest::openerThatFailsLaterIsSaid() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString opener = folder.filePath("xdg-open");
  {
    QFile script(opener);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 4\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
  }
  const std::string script = FromQString(folder.filePath("Rcommands.R"));
  NoProgramPlatform platform(opener, script);
  CQuillfernDlg dialog(nullptr, RunBatch, &platform);
  dialog.show();
  Child<QLineEdit>(&dialog, kFolderPathId)->setText(folder.path());

  QTest::mouseClick(Child<QPushButton>(&dialog, kCreateFileId), Qt::LeftButton);

  auto* status = Child<QLabel>(&dialog, kStatusLineId);
  QTRY_VERIFY_WITH_TIMEOUT(
      status->toolTip().contains(QStringLiteral("could not be opened")), 60000);
  QVERIFY2(status->toolTip().endsWith(
               ToQString("The script \"" + script +
                         "\" could not be opened: no program is set up to "
                         "open it.")),
           qPrintable(status->toolTip()));
}

}  // namespace quillfern

int main(int argc, char** argv) {
  quillfern::CQuillfernApp app(argc, argv);
  quillfern::QuillfernDlgTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "quillfern_dlg_test.moc"
