/*
 * Drives the main frame over a fake service that keeps a map of openable files, one group record
 * and a log of the calls it gets. A request enters as a call, a sent event or a timer; the frame
 * asks through the scripted message handler, runs its job behind a wait dialog and then changes
 * its right pane. Since part of this is queued, tests call settle before they look at the result.
 * Answers must be scripted before the call that asks. Handlers, hooks, pane factories and the
 * language are shared by the whole process, so tests that change them set them back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>
#include <QTimer>
#include <atomic>
#include <thread>

#include "app_strings.h"
#include "controls.h"
#include "elim_edit_view.h"
#include "fake_service.h"
#include "job_manager.h"
#include "main_frame.h"
#include "pairboard/BracketEditor.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "qt_ui.h"
#include "helpers.h"
#include "platform/profile.h"
#include "single_instance.h"
#include "test_support.h"
#include "wait_dialog.h"

namespace {
// Runs the event loop for about ms milliseconds. Deferred deletes are sent explicitly because
// processEvents called outside a running loop leaves them waiting, and replaced panes would stay
// alive. The short sleep gives worker threads time to run.
void settle(int ms = 60) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first flag says whether the file opens. The last four group values are BpType, ToopType,
    // doneBout and eventGroupId, so a.kvex has not started at doneBout -1, b.kvex stands at 3 and
    // bad.kvex fails to open.
    svc.files["/c/a.kvex"] = {true, {true, 1, 0, 0, -1, 0}};
    svc.files["/c/b.kvex"] = {true, {true, 2, 0, 0, 3, 0}};
    svc.files["/c/bad.kvex"] = {false, {}};
  }
  // The service and the job manager belong to the fixture, so they outlive the frames that tests
  // create as locals and that refer to them.
  FakeService svc;
  JCThreadManager jobs;
};
}  // namespace

TEST_F(MainFrameTest, StartsOnTheStartPageWithoutACompetition) {
  CMainFrame f(svc, jobs);
  EXPECT_EQ(f.RightPaneKind(), PaneKind::Start);
  EXPECT_EQ(f.windowTitle(), QString::fromStdString(pf::LoadStr(IDS_APP_TITLE)) + "v1.25");
  EXPECT_EQ(f.StatusCounter(0), QString::fromStdString(pf::LoadStr(IDS_STATUS_ENTRANTS)));
  EXPECT_FALSE(f.ProgressBar()->isVisible());
  EXPECT_EQ(f.Splitter()->CollapseMode(), 1);
  EXPECT_FALSE(f.Splitter()->DraggingEnabled());
}

// Each row starts on a given pane, sends one switch code and names the pane expected afterwards.
// ToopType above 0 turns the roster into the team list: code 10 with ToopType 2 ends on TroopList.
// While doneBout is -1 a view code such as 0 or 3 also ends on a roster.
TEST_F(MainFrameTest, PaneCodeTable) {
  struct Case {
    const char* what;
    int ToopType, doneBout;
    PaneKind before;
    int wParam, lParam;
    PaneKind after;
    bool message;  // "请先创建比赛"
  } cases[] = {
      {"points system", 0, 1, PaneKind::NameList, 0, 0, PaneKind::BoutSele, false},
      {"single round robin", 0, 1, PaneKind::NameList, 0, 1, PaneKind::CycleBoutSele, false},
      {"double round robin", 0, 1, PaneKind::NameList, 0, 2, PaneKind::CycleBoutSele, false},
      {"single knockout", 0, 1, PaneKind::NameList, 0, 3, PaneKind::ElimEdit, false},
      {"double knockout", 0, 1, PaneKind::NameList, 0, 4, PaneKind::ElimEdit, false},
      {"team tournament", 1, 1, PaneKind::NameList, 0, 5, PaneKind::CycleBoutSele, false},
      {"Howell", 2, 1, PaneKind::NameList, 0, 6, PaneKind::CycleBoutSele, false},
      {"7 changes nothing", 0, 1, PaneKind::NameList, 0, 7, PaneKind::NameList, false},
      {"8 changes nothing", 0, 1, PaneKind::BoutSele, 0, 8, PaneKind::BoutSele, false},
      {"9 changes nothing", 0, 1, PaneKind::BoutSele, 0, 9, PaneKind::BoutSele, false},
      {"12 changes nothing", 0, 1, PaneKind::BoutSele, 0, 12, PaneKind::BoutSele, false},
      {"roster", 0, 1, PaneKind::BoutSele, 0, 10, PaneKind::NameList, false},
      {"team roster", 1, 1, PaneKind::BoutSele, 0, 11, PaneKind::TroopList, false},
      {"roster of a team group", 2, 1, PaneKind::BoutSele, 0, 10, PaneKind::TroopList, false},
      {"not started: any code gives the roster", 0, -1, PaneKind::Start, 0, 0, PaneKind::NameList, false},
      {"not started, team kind 1", 1, -1, PaneKind::Start, 0, 3, PaneKind::TroopList, false},
      {"99 clears both panes", 0, 1, PaneKind::BoutSele, 0, 99, PaneKind::None, false},
      {"wParam 1: start page whatever lParam", 0, 1, PaneKind::BoutSele, 1, 0, PaneKind::Start, false},
      {"100, started: the group's round view", 0, 1, PaneKind::NameList, 0, 100, PaneKind::BoutSele, false},
      {"100 before the start, on the start page: message, roster", 0, -1, PaneKind::Start, 0, 100,
       PaneKind::NameList, true},
      {"100 before the start, elsewhere: message only", 0, -1, PaneKind::NameList, 0, 100,
       PaneKind::NameList, true},
  };
  for (const Case& c : cases) {
    svc.loaded = true;
    // The round view of case "100, started" follows the group's BpType (0).
    svc.group = {true, 1, 0, c.ToopType, c.doneBout, 0};
    // A new frame for each row, so no pane or queued switch carries over from the row before.
    CMainFrame f(svc, jobs);
    f.ReplaceRightPane(c.before);
    // Lets the starting pane settle before the messages are cleared, so that only what the switch
    // itself shows is counted.
    settle(5);
    pf::test::Ui()->Clear();
    f.OnSwitchPane(c.wParam, c.lParam);
    settle(5);
    EXPECT_EQ(f.RightPaneKind(), c.after) << c.what;
    EXPECT_EQ(pf::test::Ui()->Count(), c.message ? 1u : 0u) << c.what;
    if (c.message) {
      EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(IDS_CREATE_MATCH_FIRST)) << c.what;
    }
  }
}

TEST_F(MainFrameTest, SwitchToTheShowingKindRefreshesInsteadOfRecreating) {
  svc.loaded = true;
  svc.group = {true, 1, 0, 0, 2, 0};
  CMainFrame f(svc, jobs);
  // Kept to compare later: the same pointer with one refresh means that the view was updated in
  // place, and a new view would lose its state.
  CPaneView* view = f.RightPane();
  ASSERT_EQ(f.RightPaneKind(), PaneKind::BoutSele);
  f.OnSwitchPane(0, 0);
  settle(20);
  EXPECT_EQ(f.RightPane(), view);
  EXPECT_EQ(view->RefreshCount(), 1);
}

// With doneBout -1 ToopType picks the roster, NameList for 0 and TroopList for 1. From 0 on BpType
// decides: 0 gives BoutSele, 3 gives ElimEdit, 2 and 5 give CycleBoutSele.
TEST_F(MainFrameTest, StartPaneFollowsTheLoadedState) {
  struct Case {
    int BpType, ToopType, doneBout;
    PaneKind kind;
  } cases[] = {
      {0, 0, -1, PaneKind::NameList}, {0, 1, -1, PaneKind::TroopList}, {0, 0, 0, PaneKind::BoutSele},
      {3, 0, 2, PaneKind::ElimEdit},  {5, 1, 1, PaneKind::CycleBoutSele}, {2, 0, 0, PaneKind::CycleBoutSele},
  };
  for (const Case& c : cases) {
    svc.loaded = true;
    svc.group = {true, 1, c.BpType, c.ToopType, c.doneBout, 0};
    CMainFrame f(svc, jobs);
    // Checked without settling, because the constructor itself has to choose the pane.
    EXPECT_EQ(f.RightPaneKind(), c.kind) << c.BpType << " " << c.ToopType << " " << c.doneBout;
  }
}

TEST_F(MainFrameTest, TheBracketPreviewHidesTheTitleBarWhileItIsOpen) {
  svc.loaded = true;
  svc.group = {true, 1, 3, 0, 2, 0};
  RegisterElimEditView();
  CMainFrame f(svc, jobs);
  // The frame created its bracket view in the constructor, so the shared factory can be taken out
  // again at once and later tests get the plain pane.
  RegisterPaneFactory(PaneKind::ElimEdit, nullptr);
  ASSERT_EQ(f.RightPaneKind(), PaneKind::ElimEdit);
  auto* view = qobject_cast<CElimEditView*>(f.RightPane());
  ASSERT_TRUE(view);
  auto* editor = qobject_cast<CEliminateEditor*>(view->Editor());
  ASSERT_TRUE(editor);
  view->Document()->m_PageList.push_back(new CPageBox("page1"));
  bool hiddenWhileOpen = false;
  // Copied first and changed in one entry, so the other print hooks keep working and the old set
  // can be put back afterwards.
  const bracket::PrintHooks old = bracket::GetPrintHooks();
  bracket::PrintHooks hooks = old;
  // Runs while the preview counts as open, the one moment when the title bar must be hidden.
  // Returning true reports a preview that was shown and closed normally.
  hooks.preview = [&](const bracket::PaintPages&) {
    hiddenWhileOpen = f.TitleBar()->isHidden();
    return true;
  };
  bracket::SetPrintHooks(hooks);
  ASSERT_FALSE(f.TitleBar()->isHidden());
  EXPECT_TRUE(editor->Canvas()->OnFilePrintPreview());
  bracket::SetPrintHooks(old);
  EXPECT_TRUE(hiddenWhileOpen);
  EXPECT_FALSE(f.TitleBar()->isHidden());
}

TEST_F(MainFrameTest, OpeningAFileLoadsItSetsTheTitleAndShowsItsPane) {
  CMainFrame f(svc, jobs);
  ASSERT_TRUE(f.OpenCompetitionFile("/c/a.kvex", "", true));
  settle();
  EXPECT_EQ(svc.FilePath(), "/c/a.kvex");
  EXPECT_TRUE(f.windowTitle().startsWith("a.kvex-" + QString::fromStdString(pf::LoadStr(IDS_APP_TITLE))));
  EXPECT_EQ(f.RightPaneKind(), PaneKind::NameList);  // group not started
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);            // nothing open before: no question
  // The same file again: nothing happens, nothing is asked.
  svc.ClearLog();
  // Opening the file that is already open returns false, and the empty log shows that the service
  // was not called at all.
  EXPECT_FALSE(f.OpenCompetitionFile("/c/a.kvex", "", true));
  EXPECT_TRUE(svc.Log().empty());
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

TEST_F(MainFrameTest, SwitchingAsksFirstAndCancelKeepsTheCurrentFile) {
  CMainFrame f(svc, jobs);
  ASSERT_TRUE(f.OpenCompetitionFile("/c/a.kvex", "", true));
  settle();
  // Cancel has to be answered before the service is touched, which is why the path is still the
  // first file's below.
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  EXPECT_FALSE(f.OpenCompetitionFile("/c/b.kvex", "", true));
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  const auto m = pf::test::Ui()->Messages().back();
  EXPECT_EQ(m.text, pf::Format(pf::LoadStr(IDS_SWITCH_FILE_ASK).c_str(), "/c/b.kvex"));
  EXPECT_EQ(m.caption, pf::LoadStr(IDS_SWITCH_FILE_CAPTION));
  EXPECT_EQ(svc.FilePath(), "/c/a.kvex");
  // With a title the question names the title; OK switches.
  pf::test::Ui()->SetNextAnswer(IDOK);
  EXPECT_TRUE(f.OpenCompetitionFile("/c/b.kvex", "乙赛事", true));
  EXPECT_NE(pf::test::Ui()->LastText().find("乙赛事"), std::string::npos);
  settle();
  EXPECT_EQ(svc.FilePath(), "/c/b.kvex");
  EXPECT_EQ(f.RightPaneKind(), PaneKind::BoutSele);
}

TEST_F(MainFrameTest, AfterAFailedOpenThePreviousCompetitionStillSaves) {
  CMainFrame f(svc, jobs);
  ASSERT_TRUE(f.OpenCompetitionFile("/c/a.kvex", "", true));
  settle();
  // The same view object with no reload proves that the failed open did not rebuild or reread the
  // pane of the competition that stays open.
  CPaneView* view = f.RightPane();
  EXPECT_FALSE(f.OpenCompetitionFile("/c/bad.kvex", "", true));
  settle();
  EXPECT_EQ(svc.FilePath(), "/c/a.kvex");
  EXPECT_EQ(f.RightPane(), view);
  EXPECT_EQ(view->ReloadCount(), 0);
  svc.ClearLog();
  f.OnRunSaveAll(0);
  // The log was cleared after the failure, so this one entry shows that saving still reaches the
  // first file.
  EXPECT_EQ(svc.Log(), (std::vector<std::string>{"SaveAllPlay 0 /c/a.kvex"}));
}

TEST_F(MainFrameTest, DroppedFiles) {
  // Both names are registered as openable, so a refusal must come from the frame's check of the
  // name and not from the service.
  svc.files["/c/UP.KVEX"] = {true, {}};
  svc.files["/c/noext"] = {true, {}};
  CMainFrame f(svc, jobs);
  // The ending must be .kvex in small letters and at the very end of the file name; a folder
  // called c.kvex does not count.
  for (const char* bad : {"/c/UP.KVEX", "/c/noext", "/c/a.kvex.bak", "/c.kvex/noext"}) {
    pf::test::Ui()->Clear();
    f.DropFiles({bad});
    EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(IDS_INVALID_FILE)) << bad;
    EXPECT_EQ(svc.FilePath(), "") << bad;
  }
  pf::test::Ui()->Clear();
  // Of several dropped files the first is opened. A second open would have asked about switching,
  // and no message is expected.
  f.DropFiles({"/c/a.kvex", "/c/b.kvex"});
  settle();
  EXPECT_EQ(svc.FilePath(), "/c/a.kvex");
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

TEST_F(MainFrameTest, DropEventOpensTheFirstFile) {
  CMainFrame f(svc, jobs);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile("/c/a.kvex")});
  // Qt delivers a drop only to a widget that accepted the drag before it, so the enter event is
  // sent and checked first.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f, &drop);
  // The drop is handled later from the event loop and not inside the event, hence the longer wait.
  settle(200);
  EXPECT_EQ(svc.FilePath(), "/c/a.kvex");
}

TEST_F(MainFrameTest, CopyDataOpensWithTheQuestion) {
  CMainFrame f(svc, jobs);
  f.OnCopyData(1, "/c/a.kvex");
  settle();
  EXPECT_EQ(svc.FilePath(), "/c/a.kvex");
  // Code 1 carries a path to open; another code leaves the open file alone even if the text is a
  // valid path.
  f.OnCopyData(2, "/c/b.kvex");  // other codes: nothing
  EXPECT_EQ(svc.FilePath(), "/c/a.kvex");
  pf::test::Ui()->SetNextAnswer(IDOK);
  f.OnCopyData(1, "/c/b.kvex");
  settle();
  // The first hand-over had nothing open and asked nothing, so the first message recorded is the
  // question of the second one.
  EXPECT_EQ(pf::test::Ui()->Messages().front().caption, pf::LoadStr(IDS_SWITCH_FILE_CAPTION));
  EXPECT_EQ(svc.FilePath(), "/c/b.kvex");
}

TEST_F(MainFrameTest, CloseAsksAndCancelKeepsRunning) {
  CMainFrame f(svc, jobs);
  int confirmed = 0;
  // Counts over both close events, so a total of 1 also proves that the cancelled close sent no
  // signal.
  QObject::connect(&f, &CMainFrame::closeConfirmed, [&] { ++confirmed; });
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  QCloseEvent no;
  QApplication::sendEvent(&f, &no);
  EXPECT_FALSE(no.isAccepted());
  EXPECT_EQ(pf::test::Ui()->Messages().back().caption, pf::LoadStr(IDS_CLOSE_CAPTION));
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(IDS_CLOSE_ASK));
  pf::test::Ui()->SetNextAnswer(IDOK);
  QCloseEvent yes;
  QApplication::sendEvent(&f, &yes);
  EXPECT_TRUE(yes.isAccepted());
  EXPECT_EQ(confirmed, 1);
}

TEST_F(MainFrameTest, JobMessagesRunTheirJobsToTheEnd) {
  svc.loaded = true;
  svc.group = {true, 1, 0, 0, 2, 0};
  CMainFrame f(svc, jobs);
  f.OnRunRecalc(1);
  // doneBout 2 stands for the rounds 0, 1 and 2, so a recalculation of the whole event calls
  // BeginSum three times.
  EXPECT_EQ(svc.Count("BeginSum"), 3);
  EXPECT_EQ(svc.group.doneBout, 2);
  svc.ClearLog();
  f.OnRunClearRounds();
  EXPECT_EQ(svc.Log(), (std::vector<std::string>{"DelAllBoutField"}));
}

TEST_F(MainFrameTest, AskPublishOnlyForAGroupNotOnThePlatform) {
  svc.loaded = true;
  int published = 0;
  CMainFrame f(svc, jobs);
  f.SetPublishCommand([&] { ++published; });
  // A last value other than 0 means that the group is already on the platform, so nothing may be
  // asked. It is set to 0 below to bring up the question.
  svc.group = {true, 1, 0, 0, 2, 55};
  f.OnAskPublish();
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
  svc.group.eventGroupId = 0;
  // No leaves the count at 0 and Yes raises it to 1, so the publish command depends on the answer
  // and not on the question being shown.
  pf::test::Ui()->SetNextAnswer(IDNO);
  f.OnAskPublish();
  EXPECT_EQ(published, 0);
  pf::test::Ui()->SetNextAnswer(IDYES);
  f.OnAskPublish();
  EXPECT_EQ(published, 1);
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(IDS_ASK_PUBLISH));
}

TEST_F(MainFrameTest, WorkerProgressAndMessagesReachTheUiThread) {
  CMainFrame f(svc, jobs);
  auto h = std::make_shared<QtUiHandler>();
  h->SetProgressBar(f.ProgressBar());
  InstallQtUiHooks(h);
  ui::SetHandler(h);
  JCThreadManager m;
  // Taken here on the UI thread and compared at the end with the thread on which the message box
  // was handled.
  std::thread::id uiThread = std::this_thread::get_id();
  RunJobWithWaitDialog(&m, [](JCThreadManager*) {
    ui::ProgressBar bar;
    bar.SetRange(0, 10);
    bar.Show(true);
    bar.SetPos(4);
    return 0;
  }, nullptr, &f);
  // Progress set in the worker arrives through the UI thread's event loop, so the bar is read
  // after it has run.
  settle(30);
  EXPECT_EQ(f.ProgressBar()->maximum(), 10);
  EXPECT_EQ(f.ProgressBar()->value(), 4);
  EXPECT_FALSE(f.ProgressBar()->isHidden());
  // A scripted box behind the Qt invoker: it runs on the UI thread.
  auto scripted = pf::test::Ui();
  // The handler changes but the Qt hooks stay, so a box raised in the worker still passes through
  // them to the UI thread before the scripted handler records it.
  ui::SetHandler(scripted);
  RunJobWithWaitDialog(&m, [](JCThreadManager*) { ui::MessageBox("来自工作线程"); return 0; }, nullptr, &f);
  // Taken out while the frame still exists, because the Qt handler refers to its progress bar. The
  // scripted handler is then set again for the tests that follow.
  RemoveQtUiHooks();
  ui::SetHandler(scripted);
  ASSERT_EQ(scripted->Count(), 1u);
  EXPECT_EQ(scripted->Messages().back().thread, uiThread);
}

// The program's message box: a question asked with its second button as
// the default ("已到预定轮次,是否继续" among them) takes a stray Enter as
// that button, so Enter never does what the organiser did not choose.
TEST(QtMessageBox, EnterAnswersTheDefaultButton) {
  // The first row has no default flag and answers OK, which shows that Enter works as such; in the
  // others the second button is the default and gives Cancel or No.
  const struct Case {
    unsigned type;
    int answer;
  } cases[] = {{MB_OKCANCEL, IDOK},
               {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
               {MB_YESNO | MB_DEFBUTTON2, IDNO},
               {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Context object of the timer: if the box closed before the timer came due, the pending call
    // would end with this scope and not hit the next box.
    QObject scope;
    // Queued before Message blocks, so it runs inside the box's own event loop.
    QTimer::singleShot(0, &scope, [] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The key goes to the focused button as real typing would, or to the box when nothing has
        // the focus.
        QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &press);
      }
    });
    EXPECT_EQ(QtUiHandler().Message("当前轮次已到预定轮次7,是否继续创建新一轮", "", c.type | MB_ICONQUESTION),
              c.answer);
  }
}

namespace {
// A roster view that writes its reload into the service's log, so the order
// against the job's calls shows.
class LoggingView : public CPaneView {
 public:
  LoggingView(FakeService& svc, QWidget* parent) : CPaneView(PaneKind::NameList, parent), svc_(svc) {}
  // Uses the call that the switch job makes, with -1 -1 as a mark, so both land in one log and
  // their order can be compared.
  void OnReloadView() override { svc_.SetPlayReseat(-1, -1); }

 private:
  FakeService& svc_;
};
}  // namespace

TEST_F(MainFrameTest, SwitchGroupLoadsTheRecordsGroupAtItsNextRoundAndShowsItsPane) {
  svc.loaded = true;
  // Group 4 has doneBout 2, so the switch must ask for round 3, logged as "SetPlayReseat 4 3".
  // BpType 1 leads to the CycleBoutSele pane.
  svc.group = {true, 4, 1, 0, 2, 0};
  // The factory holds the fixture through this, so it is taken out again at the end of the test,
  // after the inner block has destroyed the frame and its view.
  RegisterPaneFactory(PaneKind::NameList, [this](QWidget* parent) { return new LoggingView(svc, parent); });
  {
    CMainFrame f(svc, jobs);
    f.ReplaceRightPane(PaneKind::NameList);
    settle(5);
    f.RunSwitchGroup();
    // The view was told before the records went.
    EXPECT_EQ(svc.Log(), (std::vector<std::string>{"SetPlayReseat -1 -1", "SetPlayReseat 4 3"}));
    // The job must be over when RunSwitchGroup returns; the pane itself changes later, once events
    // have run.
    EXPECT_FALSE(f.JobRunning());
    settle();
    EXPECT_EQ(f.RightPaneKind(), PaneKind::CycleBoutSele);
  }
  RegisterPaneFactory(PaneKind::NameList, nullptr);
}

TEST_F(MainFrameTest, TraditionalScriptTitleAndItsOwnInstanceName) {
  // The instance name is derived from the title, which follows the language, so it is read once
  // before the change and once after it.
  const QString simplifiedName = SingleInstance(QString::fromStdString(pf::LoadStr(IDS_APP_TITLE))).ServerName();
  pf::SetLanguage(pf::Lang::Traditional);
  CMainFrame f(svc, jobs);
  const QString title = f.windowTitle();
  const QString traditionalName = SingleInstance(QString::fromStdString(pf::LoadStr(IDS_APP_TITLE))).ServerName();
  // Switched back before the checks, so that the results are already copied and the shared
  // language is normal again for later tests.
  pf::SetLanguage(pf::Lang::Simplified);
  EXPECT_EQ(title, QString("Tavrix比賽編排v1.25"));
  EXPECT_NE(simplifiedName, traditionalName);
}

TEST_F(MainFrameTest, VersionComesFromTheInstalledEntryElseTheUpdateSettings) {
  const std::string updata = pf::JoinPath(GetDocumentsDir(), "updataAdd.ini");
  // With just the settings file in place its 1.3 replaces the 1.25 that a frame shows by default.
  ASSERT_TRUE(WritePrivateProfileString("Server", "strVersion", "1.3", updata));
  {
    CMainFrame f(svc, jobs);
    EXPECT_FLOAT_EQ(f.Version(), 1.3f);
    EXPECT_TRUE(f.windowTitle().endsWith("v1.3"));
  }
  // Written while the settings file still says 1.3, so reading 2.06 below proves that the
  // installed entry comes first.
  ASSERT_TRUE(WritePrivateProfileString("HKLM\\Software\\Tavrix\\Uninstall\\Tavrix比赛编排(棋类)", "DisplayVersion",
                                        "2.06", RegistryFilePath()));
  {
    CMainFrame f(svc, jobs);
    EXPECT_FLOAT_EQ(f.Version(), 2.06f);
  }
  // Both sources are files that outlive the test; left behind, they would change the version in
  // the titles other tests expect.
  std::remove(updata.c_str());
  std::remove(RegistryFilePath().c_str());
}

namespace {
// `arrive` (which asks for "/c/a.kvex") comes due 50 ms into a job of 400 ms:
// the file opens only once the job has ended.
void ExpectOpenWaitsForTheJob(CMainFrame& f, FakeService& svc, JCThreadManager& jobs,
                              const std::function<void()>& arrive) {
  // Atomic because the worker writes it. It is set 400 ms into the job, about 350 ms after the
  // request came due, so an open that did not wait would be seen.
  std::atomic<bool> openedDuringJob{false};
  // Comes due inside the wait dialog's event loop, which keeps running on the UI thread while the
  // worker sleeps.
  QTimer::singleShot(50, &f, arrive);
  RunJobWithWaitDialog(&jobs, [&](JCThreadManager*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    openedDuringJob = !svc.FilePath().empty();
    return 0;
  }, nullptr, &f);
  EXPECT_FALSE(openedDuringJob);
  // Still nothing right after the job: the held request is taken up later from the event loop,
  // which the long settle below gives time to run.
  EXPECT_EQ(svc.FilePath(), "");
  settle(600);
  EXPECT_EQ(svc.FilePath(), "/c/a.kvex");
}
}  // namespace

TEST_F(MainFrameTest, AHandOverDuringAJobWaitsForItsEnd) {
  CMainFrame f(svc, jobs);
  // The hand-over from a second program instance, code 1, is the request that arrives during the
  // job.
  ExpectOpenWaitsForTheJob(f, svc, jobs, [&] { f.OnCopyData(1, "/c/a.kvex"); });
}

TEST_F(MainFrameTest, AFileDroppedDuringAJobWaitsForItsEnd) {
  CMainFrame f(svc, jobs);
  // The drop's deferred handling can come due inside a job's wait dialog.
  ExpectOpenWaitsForTheJob(f, svc, jobs, [&] { f.DropFiles({"/c/a.kvex"}); });
}

namespace {
// A manager whose worker threads can never be created.
class NoWorkerManager : public JCThreadManager {
 protected:
  // Returns false without calling the function, so a job gets through only if the caller handles
  // the failed start itself.
  bool CreateWorker(std::function<void()>, std::thread&) override { return false; }
};
}  // namespace

TEST_F(MainFrameTest, AnOpenWhoseWorkerCannotStartStillLoadsTheSwappedFile) {
  NoWorkerManager noWorker;
  CMainFrame f(svc, noWorker);
  // The open still counts as successful, because by this time the service has already changed to
  // the new file.
  ASSERT_TRUE(f.OpenCompetitionFile("/c/a.kvex", "", true));
  settle();
  // The failure is reported, and the data follow the file that is now open
  // rather than stay on the one it replaced.
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(IDS_JOB_START_FAILED));
  // Exactly one load: the data must be read although no worker ran, and not a second time on top
  // of that.
  EXPECT_EQ(svc.Count("LoadCompetition /c/a.kvex"), 1);
  EXPECT_TRUE(svc.HasCompetition());
  EXPECT_EQ(f.RightPaneKind(), PaneKind::NameList);
}

TEST_F(MainFrameTest, AGroupSwitchWhoseWorkerCannotStartStillLoadsTheGroup) {
  svc.loaded = true;
  svc.group = {true, 4, 1, 0, 2, 0};
  NoWorkerManager noWorker;
  CMainFrame f(svc, noWorker);
  f.RunSwitchGroup();
  settle();
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(IDS_JOB_START_FAILED));
  // Group 4 at doneBout 2 is loaded at round 3 exactly once, the same call as with a working
  // thread, and the pane follows although the start failure was reported.
  EXPECT_EQ(svc.Count("SetPlayReseat 4 3"), 1);
  EXPECT_EQ(f.RightPaneKind(), PaneKind::CycleBoutSele);
}
