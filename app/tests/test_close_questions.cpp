// Every window that asks before it closes, driven as a user who presses the
// close box (or Esc) a second time while the question is still open: the
// second request is ignored, so the window stays as the answer left it and
// the answer alone decides whether it closes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "../../matchedit/dialogs/ArtificalBp.h"
#include "app_strings.h"
#include "bars_support.h"
#include "eventsetup/NewGoupSheet.h"
#include "eventsetup/ResultsInput.h"
#include "lots/BallotFrame.h"
#include "matchedit/ResultDialogs.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "question_hook.h"
#include "report/ReportDesignDlg.h"
#include "report/ReportDesignModel.h"
#include "webpublish/WizardSheet.h"

namespace {

namespace fs = std::filesystem;

// Two entrants at table 1 of round 1, in memory.
struct Table {
  // Owns both players. The seats in desk and the dialogs built on this table only point at them,
  // so the table has to outlive those windows.
  player* head = nullptr;
  player* tail = nullptr;
  disk desk;
  // The two entrants share round 1 and seat 1 and differ in order: i = 0 gives number 1 with order
  // 0, i = 1 gives number 2 with order 1. CurRival points at the same record that was appended, so
  // the current round is round 1 for both.
  Table() {
    for (int i = 0; i < 2; ++i) {
      auto* p = new player;
      p->number = i + 1;
      p->name = i ? "乙" : "甲";
      auto* r = new Rival;
      r->Bout = 1;
      r->Seat = 1;
      r->order = static_cast<short>(i);
      p->AppendRival(r);
      p->CurRival = r;
      LinkTail(head, tail, p);
      auto* seat = new diskplaer;
      seat->pPlayer = p;
      LinkTail(desk.head, desk.tail, seat);
    }
    desk.number = 1;
  }
  // Seats refer to players, so the seat chain goes before the player chain.
  ~Table() {
    FreeChain(desk.head, desk.tail);
    FreeChain(head, tail);
  }
};

class CloseQuestions : public bars::BarsTest {};

// Each row goes through two passes on one window: the answer that keeps it open, then the answer
// that closes it. The further close requests are made from inside the question, and the results
// are checked once the window has left its loop.
TEST_F(CloseQuestions, ASecondCloseRequestWhileTheQuestionIsOpenIsIgnored) {
  ASSERT_TRUE(bars::MakePointsFile(dat + "/关闭.kvex", 4, 1));
  ASSERT_TRUE(Open(dat + "/关闭.kvex"));
  Table table;
  fGroup group;
  std::deque<ballotPlayer*> ballot;
  // The designer opens a copy in a temporary folder, so nothing done here can reach the template
  // in the program folder.
  const std::string templateCopy = pf::JoinPath(pf::test::MakeTempDir("close"), "cards.grf");
  fs::copy_file(pf::JoinPath(GetProgramDir(), "grf/对局计分卡.grf"), templateCopy);
  // Shows a window and runs `body` while it is up: modal dialogs inside
  // their own loop, as the program runs them.
  using Open = std::function<void(QWidget*, std::function<void()>)>;
  // For windows without a loop of their own, the body simply runs right after show(). It returns
  // only when both passes are done, just as the modal variants do.
  const Open shown = [](QWidget* w, std::function<void()> body) {
    w->show();
    body();
  };
  struct Row {
    const char* name;
    std::function<QWidget*()> make;
    Open open;
    std::function<void(QWidget*)> enter;  // something the question is about
    std::string question;
    // The codes differ by question: IDNO closes the card table but keeps the new-group wizard
    // open, so each row states its own pair.
    int stay, leave;  // answers that keep the window and that close it
  };
  const Row rows[] = {
      {"deals of a card table", [&]() -> QWidget* { return new CPkRepeatSultsDlg(&table.desk, nullptr); },
       [](QWidget* w, std::function<void()> body) {
         // DoModal() blocks, so the body is queued first; the zero timer fires once the dialog's
         // own event loop is running.
         QTimer::singleShot(0, body);
         static_cast<CPkRepeatSultsDlg*>(w)->DoModal();
       },
       [](QWidget* w) { w->findChild<QComboBox*>("winner0")->setCurrentIndex(1); }, pf::LoadStr(70102), IDCANCEL,
       IDNO},
      {"results grid of a round",
       [&]() -> QWidget* {
         return new CResultsInput("成绩录入", table.head, nullptr, &group, 0, 1, nullptr, nullptr, nullptr);
       },
       [](QWidget* w, std::function<void()> body) {
         QTimer::singleShot(0, body);
         static_cast<CResultsInput*>(w)->DoModal();
       },
       [](QWidget* w) {
         auto* grid = w->findChild<QTableView*>("1040");
         grid->setCurrentIndex(grid->model()->index(0, 0));
         w->findChild<QAbstractButton*>("3047")->click();
       },
       pf::LoadStr(65060), IDCANCEL, IDNO},
      {"manual pairing", [&]() -> QWidget* { return new CArtificalBpDLG(&group, table.head); },
       [](QWidget* w, std::function<void()> body) {
         QTimer::singleShot(0, body);
         static_cast<QDialog*>(w)->exec();
       },
       [](QWidget* w) {
         auto* grid = w->findChild<QTableView*>("1040");
         grid->model()->setData(grid->model()->index(0, 1), "1", Qt::EditRole);
       },
       pf::Format(pf::LoadStr(71814).c_str(), 1), IDCANCEL, IDOK},
      {"new-group wizard", [&]() -> QWidget* { return new CNewGoupSheet(Dm(), "新建组别"); }, shown,
       [](QWidget*) {}, pf::LoadStr(65865), IDNO, IDYES},
      {"platform wizard", []() -> QWidget* { return new CWizardSheet("下载名单", "确定放弃下载?", nullptr); }, shown,
       [](QWidget*) {}, "确定放弃下载?", IDCANCEL, IDOK},
      {"drawing of lots", [&]() -> QWidget* { return new CBallotFrameWnd(ballot, "抽签"); }, shown,
       [](QWidget*) {}, "是否真的要取消本次抽签活动", IDCANCEL, IDOK},
      {"template designer",
       [&]() -> QWidget* {
         // This dialog is shown without DoModal(), so the row hands it an empty report and calls
         // OnInitDialog() itself. The command pushed later makes the undo stack unclean, which
         // gives the question something to ask about.
         auto* d = new CReportDesignDlg(templateCopy);
         d->m_pReport = std::make_shared<rpt::Report>();
         d->OnInitDialog();
         return d;
       },
       shown,
       [](QWidget* w) { static_cast<CReportDesignDlg*>(w)->Model()->UndoStack()->push(new QUndoCommand("edit")); },
       pf::LoadStr(66552), IDCANCEL, IDNO},
      {"main window", [&]() -> QWidget* { return &Frame(); }, shown, [](QWidget*) {}, pf::LoadStr(IDS_CLOSE_ASK),
       IDCANCEL, IDOK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pf::test::Ui()->Clear();
    // QPointer turns null if the window is deleted while closing, so the visibility checks below
    // cannot touch a dead widget.
    QPointer<QWidget> w = row.make();
    ASSERT_TRUE(w);
    struct Seen {
      int asked = 0;
      bool openDuring = false, openAfter = false;
    } seen[2];
    row.open(w, [&] {
      row.enter(w);
      // The staying answer has to come first, because the second pass needs a window that is still
      // open.
      const int answers[2] = {row.stay, row.leave};
      for (int i = 0; i < 2; ++i) {
        // The hook body runs while the question waits for its answer and tries three ways to
        // close: close(), a close event to the native window, and Esc. A request that got through
        // would raise the question again and push asked above 1.
        auto hook = QuestionHook::Install(row.question, [&] {
          w->close();
          // The close box again, as the window system sends it.
          QCloseEvent again;
          QApplication::sendEvent(w->windowHandle(), &again);
          QTest::keyClick(w, Qt::Key_Escape);
          seen[i].openDuring = w && w->isVisible();
        });
        // The answer is queued before close(), since the question takes it during that call.
        pf::test::Ui()->SetNextAnswer(answers[i]);
        w->close();
        hook->Remove();
        seen[i].asked = hook->asked;
        seen[i].openAfter = w && w->isVisible();
      }
    });
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i ? "answered to close" : "answered to stay");
      EXPECT_EQ(seen[i].asked, 1);
      EXPECT_TRUE(seen[i].openDuring);
      // Pass 0 must leave the window visible and pass 1 must leave it hidden.
      EXPECT_EQ(seen[i].openAfter, i == 0);
    }
    ASSERT_TRUE(w);
    // The main window belongs to the fixture; the other rows create theirs with new, so they are
    // deleted here before the next row.
    if (w.data() != &Frame()) delete w.data();
  }
}

}  // namespace
