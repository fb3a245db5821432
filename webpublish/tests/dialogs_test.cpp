// The platform link's dialogs, headless, driven by object name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <functional>

#include "netclient/exchange_control.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "test_support.h"
#include "webpublish/BindEventDlg.h"
#include "webpublish/HtmlCtrl.h"
#include "webpublish/WairDlg.h"
#include "webpublish/WebLogin.h"

namespace {

// Drives the login, wait, HTML and event-binding dialogs without a user. Each test finds widgets
// by object name, acts on them, and then reads the dialog's result, fields or recorded messages.
// The wait dialog's workers run on a thread of their own and talk to the test through atomics.
// Timers and posted commands need a running event loop, so such tests go through DoModal or
// processEvents before they check.
TEST(WebLogin, GivesTheTypedNameAndDigest) {
  CWebLogin dlg(1, nullptr);
  dlg.SetAccount("alice");
  dlg.show();
  auto* account = dlg.findChild<QLineEdit*>("1017");
  auto* password = dlg.findChild<QLineEdit*>("1211");
  EXPECT_TRUE(account->isReadOnly());  // a known account stays with the lock
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  password->setText("测试");
  dlg.findChild<QPushButton*>("1")->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Account(), "alice");
  EXPECT_EQ(dlg.Digest(), "ff13f7f55f7154f6984d9a26d8a317f9");
}

TEST(WebLogin, EmptyAccountProposesTheRememberedName) {
  // The remembered name comes from this profile file, so it has to be written before the dialog is
  // built and shown.
  WritePrivateProfileString("SysParameter", "WebLoadName", "老王", pf::JoinPath(GetDocumentsDir(), "qorl.ini"));
  CWebLogin dlg(1, nullptr);
  dlg.show();
  auto* account = dlg.findChild<QLineEdit*>("1017");
  EXPECT_EQ(account->text().toStdString(), "老王");
  // The name is only a proposal here, so it stays editable, unlike one given through SetAccount.
  EXPECT_FALSE(account->isReadOnly());
  dlg.findChild<QPushButton*>("2")->click();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  // Digest gives a value even after a cancelled login, so only the dialog's result tells whether
  // the user accepted.
  EXPECT_EQ(dlg.Digest(), "d41d8cd98f00b204e9800998ecf8427e");
}

// Atomic because the worker thread changes it while the test's thread reads it.
std::atomic<int> g_calls{0};
std::atomic<bool> g_release{false};

int InstantWorker(void*) {
  ++g_calls;
  return 5;
}


TEST(WairDlg, ClosesWhenTheWorkerReturns) {
  // The counter is global and keeps its value when the tests are repeated in one process.
  g_calls = 0;
  CWairDlg dlg(QString("稍候"), &InstantWorker, nullptr, nullptr);
  EXPECT_EQ(dlg.findChild<QLabel*>("1159")->text(), "稍候");
  dlg.DoModal();
  EXPECT_EQ(g_calls, 1);
  EXPECT_FALSE(dlg.isVisible());

  CWairDlg empty;
  empty.DoModal();  // no worker: closes at once
  EXPECT_EQ(empty.findChild<QLabel*>("1159")->text(), "Please wait..");
}

// Cancel, Escape and the close box each ask the worker to stop, which it
// sees through the exchanges' cancel flag; the dialog stays until the worker
// has returned. Enter does nothing.
TEST(WairDlg, CancelEscapeAndTheCloseBoxAskTheWorkerToStop) {
  // Static because the worker is passed as a plain function pointer, so its lambda cannot capture
  // a local.
  static std::atomic<bool> sawCancel{false};
  const struct {
    const char* what;
    std::function<void(CWairDlg&)> act;
  } cases[] = {
      {"Cancel button", [](CWairDlg& d) { d.findChild<QPushButton*>("button2")->click(); }},
      {"Escape",
       [](CWairDlg& d) {
         QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&d, &press);
       }},
      {"close box", [](CWairDlg& d) { d.close(); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Both flags are reset before the worker starts; a release left over from the previous case
    // would let it return at once.
    g_release = false;
    sawCancel = false;
    // The worker waits in two stages, first for the cancel and then for the release. Between them
    // the test can look at a dialog that is cancelled but still has a running worker.
    CWairDlg dlg(0u,
                 [](void*) {
                   while (!nc::CancelRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                   sawCancel = true;
                   while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                   return 0;
                 },
                 nullptr, nullptr);
    // Each starts with the opposite of the expected value, so the checks fail if the timer never
    // fires.
    bool cancelAfterEnter = true, openAfterAct = false, buttonAfterAct = true;
    QString label;
    // Set up before DoModal, which blocks; the timer then fires inside the dialog's event loop.
    QTimer::singleShot(20, [&] {
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(&dlg, &enter);
      // Read before the act, so a cancel seen here could only come from Enter.
      cancelAfterEnter = dlg.CancelRequested();
      k.act(dlg);
      // Waits up to about 10 seconds (5000 times 2 ms) and blocks the dialog's thread meanwhile,
      // so the flag has to reach the worker without help from the event loop.
      for (int i = 0; i < 5000 && !sawCancel; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // Lets pending events run, so a dialog that was going to close has done so before its state
      // is read.
      QApplication::processEvents();
      openAfterAct = dlg.isVisible();
      buttonAfterAct = dlg.findChild<QPushButton*>("button2")->isEnabled();
      label = dlg.findChild<QLabel*>("1159")->text();
      // Released last; any earlier, the dialog could close before its state was recorded.
      g_release = true;
    });
    dlg.DoModal();
    EXPECT_FALSE(cancelAfterEnter);
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(openAfterAct);
    EXPECT_FALSE(buttonAfterAct);
    EXPECT_EQ(label.toStdString(), "正在停止，请稍候...");
    EXPECT_FALSE(dlg.isVisible());
  }
  // Outside the dialog's worker nothing is cancelled.
  EXPECT_FALSE(nc::CancelRequested());
}

TEST(HtmlCtrl, AppLinksPostTheCommand) {
  QWidget parent;
  auto* box = new QVBoxLayout(&parent);
  auto* placeholder = new QLabel(&parent);
  placeholder->setObjectName("1500");
  box->addWidget(placeholder);
  CHtmlCtrl page;
  // No child is named 1499, so nothing is replaced and the result is 0.
  EXPECT_EQ(page.CreateFromStatic(1499, &parent, ""), 0);
  ASSERT_EQ(page.CreateFromStatic(1500, &parent, ""), 1);
  // The page takes over the label's place and object name, so from here on it is looked up by name
  // and not through placeholder.
  EXPECT_EQ(parent.findChild<QLabel*>("1500"), nullptr);
  EXPECT_EQ(parent.findChild<CHtmlCtrl*>("1500"), &page);
  EXPECT_TRUE(page.toPlainText().isEmpty());

  // Static so that the address given to SetCmdMap stays valid for every later click.
  static const HTMLCMDMAP map{"open", 77};
  page.SetCmdMap(&map);
  std::vector<int> posted;
  QObject::connect(&page, &CHtmlCtrl::Command, [&](int id) { posted.push_back(id); });
  struct Case {
    const char* link;
    bool posts;
    const char* arg;
  } cases[] = {{"app:open", true, ""}, {"APP:Open/7", true, "/7"}, {"app:close", false, ""}};
  // The scheme and the command match in either case, and whatever follows the command becomes its
  // argument: "APP:Open/7" posts 77 with "/7". A command missing from the map posts nothing.
  for (const auto& c : cases) {
    posted.clear();
    emit page.anchorClicked(QUrl(c.link));
    EXPECT_TRUE(posted.empty()) << c.link;  // posted, not sent
    QApplication::processEvents();
    EXPECT_EQ(posted, c.posts ? std::vector<int>{77} : std::vector<int>{}) << c.link;
    if (c.posts) { EXPECT_EQ(page.CommandArg().toStdString(), c.arg) << c.link; }
  }
  // The page lives on the stack, so it is detached before the parent could delete it as a child.
  page.setParent(nullptr);
}

TEST(HtmlDlg, ShowsTheText) {
  CHtmlDlg dlg("<p>服务器忙</p>", nullptr);
  auto* html = dlg.findChild<CHTMLCtrl*>("2000");
  ASSERT_NE(html, nullptr);
  EXPECT_EQ(html->toPlainText().toStdString(), "服务器忙");
  EXPECT_EQ(html->GetHideContextMenu(), 1);
}

TEST(BindEventDlg, ChoosesOneEvent) {
  Json::Value events(Json::arrayValue);
  events[0]["title"] = "春季赛";
  // The ids come as text here and as a number below, as the platform may send either.
  events[0]["id"] = "17";
  events[1]["title"] = "秋季赛";
  events[1]["id"] = 5;
  CBindEventDlg dlg(nullptr);
  // Set before show so that the list has its titles when it is checked; events is declared first
  // and so outlives the dialog.
  dlg.pEvents = &events;
  dlg.show();
  auto* list = dlg.findChild<QListWidget*>("2040");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text().toStdString(), "秋季赛");

  auto ui = pf::test::Ui();
  // With no row chosen, OK only shows a hint: the dialog stays open and EventId keeps its -1.
  dlg.findChild<QPushButton*>("1")->click();
  EXPECT_EQ(ui->LastText(), "请在列表上选择一个赛事");
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.EventId, -1);

  list->setCurrentRow(0);
  // The answer is set in advance because the question is asked and answered within the click
  // itself.
  ui->SetNextAnswer(IDCANCEL);
  dlg.findChild<QPushButton*>("1")->click();
  EXPECT_EQ(ui->LastText(), "确定要将 春季赛 与当前赛事绑定吗");
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.EventId, -1);

  ui->SetNextAnswer(IDOK);
  dlg.findChild<QPushButton*>("1")->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // The text id "17" arrives as the number 17, and only after the question was answered with OK.
  EXPECT_EQ(dlg.EventId, 17);
}

}  // namespace
