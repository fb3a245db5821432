// The facade's operations that open no dialog of their own, and the entrant
// list control.
#include <QDialog>
#include <cstdlib>

#include "dialogs_test_util.h"
#include "matchedit/DataViwe.h"
#include "matchedit/EditHooks.h"
#include "matchedit/PlayListCtrl.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace {

// Records what the QR-code page does to the document.
struct FakeDocument : IWordDocument {
  // Borrowed from the test: the log outlives the document, so it can still be read once the facade
  // has dropped it.
  std::vector<std::string>* log;
  explicit FakeDocument(std::vector<std::string>* l) : log(l) {}
  void SetFont(const std::string& name, float size) override {
    // The size is cut to a whole number, so 15.0f is logged as "15" and not as "15.000000".
    log->push_back("font " + name + " " + std::to_string(static_cast<int>(size)));
  }
  void FormatParagraph() override { log->push_back("paragraph format"); }
  void TypeText(const std::string& t) override { log->push_back("text " + t); }
  void TypeParagraph() override { log->push_back("break"); }
  bool InsertPicture(const std::string& a) override {
    log->push_back("picture " + a);
    return true;
  }
};

// The edit hooks and the program directory are process-wide, so each test works on a fresh
// directory and the hooks found at the start are put back afterwards.
class Facade : public ::testing::Test {
 protected:
  void SetUp() override {
    dt::App();
    saved = EditHooks();
    prog = pf::test::MakeTempDir("prog");
    setenv("TAVRIX_PROGRAM_DIR", prog.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TAVRIX_PROGRAM_DIR");
    // Needed after the QR-code test, whose hook holds a reference to its local log and would
    // dangle once that test has returned.
    SetEditHooks(saved);
  }
  DataEditHooks saved;
  std::string prog;
};

TEST_F(Facade, CancelledDialogsAndEditorsNotInTheLibraryGiveTheirFailureResult) {
  DataViwe v;
  player p;
  fGroup g;
  // The same cancel is registered again before each call that opens a dialog; the last two calls
  // get none because they are expected to open nothing.
  const std::function<void(QDialog*)> cancel = [](QDialog* d) { d->reject(); };
  dt::WhenOpen<QDialog>(cancel);
  EXPECT_EQ(v.ShowSeleRevocationList(&p, 0, 0), 0);
  dt::WhenOpen<QDialog>(cancel);
  EXPECT_EQ(v.ShowTroopSele(&p, 0), 0);
  dt::WhenOpen<QDialog>(cancel);
  EXPECT_EQ(v.ShowGroupSele(&g, nullptr, 0), 0);
  for (unsigned char balanced : {0, 1}) {
    dt::WhenOpen<QDialog>(cancel);
    EXPECT_EQ(v.ShowNameDc(1, 10, &g, nullptr, balanced), 0);
  }
  dt::WhenOpen<QDialog>(cancel);
  EXPECT_EQ(v.ShowArtificalBp(&g, &p), 0);
  EXPECT_EQ(v.ShowPkInpuScore(0, nullptr, nullptr), 0);
  stuctGrade *head = nullptr, *tail = nullptr;
  // The failure result here is 1, where the other calls give 0.
  EXPECT_EQ(v.ShowGrade(&head, &tail, nullptr, &g, nullptr, 1, nullptr, nullptr), 1);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

TEST_F(Facade, QrCodePage) {
  std::vector<std::string> log;
  DataEditHooks h = EditHooks();
  h.startWordDocument = nullptr;
  SetEditHooks(h);
  DataViwe().ShowOrCode();  // no word processor: nothing happens

  h.startWordDocument = [&log]() -> std::unique_ptr<IWordDocument> { return std::make_unique<FakeDocument>(&log); };
  SetEditHooks(h);
  // The fresh program directory has no deploy.ini yet, so no address can be read and the document
  // ends after the line break.
  DataViwe().ShowOrCode();  // no image address: the text only
  const std::vector<std::string> text = {"font 宋体 15", "paragraph format", "text 二维码", "break"};
  EXPECT_EQ(log, text);

  const std::string deploy = pf::JoinPath(prog, "deploy.ini");
  ASSERT_TRUE(WritePrivateProfileString("QrCode", "ImageAddress", "https://qr.example/img?size=4", deploy));
  ASSERT_TRUE(WritePrivateProfileString("QrCode", "Ticket", "a b&c", deploy));
  log.clear();
  DataViwe().ShowOrCode();
  ASSERT_EQ(log.size(), 5u);
  // The address already has a query, so the ticket is joined with "&" and not "?". It is escaped
  // first: in "a b&c" the space becomes %20 and the ampersand %26, which keeps it one parameter.
  EXPECT_EQ(log.back(), "picture https://qr.example/img?size=4&ticket=a%20b%26c");
}

TEST_F(Facade, PlayerListShowsRecordsInOrderWithTheOwnersTexts) {
  player a, b, c;
  a.name = "甲";
  b.name = "乙";
  c.name = "丙";
  a.next = &b;
  b.next = &c;
  CPlayListCtrl list;
  list.SetColumns({"姓名", "编号"});
  list.SetCellText([](const player* p, int col) {
    return col == 0 ? QString::fromStdString(p->name) : QString::number(p->number);
  });
  list.resize(200, 120);
  list.grab();  // an empty list paints its note
  list.AddItem(nullptr);
  EXPECT_EQ(list.GetItemCount(), 0);
  list.SetPlayerRes(&a);
  ASSERT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetItemData(2), &c);
  // Three rows are 0 to 2; an index equal to the count gives null.
  EXPECT_EQ(list.GetItemData(3), nullptr);
  EXPECT_EQ(list.model()->index(1, 0).data().toString().toStdString(), "乙");
  // An entrant already listed is taken again as a new row, number 3.
  list.AddItem(&a);
  EXPECT_EQ(list.GetItemData(3), &a);
  list.grab();
  // The chain is cut before the locals are destroyed in reverse order, c first, which would leave
  // b.next pointing at a dead record.
  a.next = b.next = nullptr;
}

}  // namespace
