// A points round paired by hand from a pasted table through the round panel's
// "人工编排": the panel saves, and the file opened again holds the pasted
// boards, sides and results.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <cstdio>

#include "bars_support.h"
#include "bout_sele_view.h"
#include "platform/ui.h"

namespace {

using bars::WhenShown;

void Press(QWidget* parent, const char* id) {
  auto* b = parent->findChild<QPushButton*>(id);
  ASSERT_NE(b, nullptr) << id;
  b->click();
}

class ManualPairingTest : public bars::BarsTest {
 protected:
  void TearDown() override {
    ui::SetClipboardReader(nullptr);
    BarsTest::TearDown();
  }
};

TEST_F(ManualPairingTest, APastedTableIsPairedThroughThePanelSavedAndReadBack) {
  const std::string path = pf::JoinPath(dat, "manual.kvex");
  ASSERT_TRUE(bars::MakePointsFile(path, 6, 1, 5));
  ASSERT_TRUE(Open(path));
  std::remove(pf::JoinPath(GetDocumentsDir(), "PasetSet.ini").c_str());  // the default columns

  CBoutSeleView view;
  view.SetDataManager(Dm());
  view.resize(1000, 600);
  view.show();
  view.OnInitialUpdate();
  bars::Settle(20);

  // A spreadsheet copy: first side, result and second side in columns 1, 5
  // and 9, the last line without a line feed.
  ui::SetClipboardReader([] {
    return std::string("1\tA\t\t\t2:0\t\t\tB\t4\r\n5\tA\t\t\t0:2\t\t\tB\t2\r\n3\tA\t\t\t1:1\t\t\tB\t6");
  });
  bool shown = false;
  WhenShown("CArtificalBpDLG", [&shown](QDialog* d) {
    shown = true;
    WhenShown("CPasetSet", [](QDialog* s) { Press(s, "1"); });
    Press(d, "1335");
    Press(d, "1");
  });
  auto* manual = view.Panel()->findChild<QPushButton*>("1277");
  ASSERT_NE(manual, nullptr);
  ASSERT_TRUE(manual->isEnabled());
  manual->click();
  ASSERT_TRUE(shown);
  // The round's results as the file had them go only after the question,
  // answered OK here.
  ASSERT_EQ(pf::test::Ui()->Count(), 1u) << pf::test::Ui()->LastText();
  EXPECT_EQ(pf::test::Ui()->LastText().rfind("按新的编排保存后，以下已录入的成绩将被清除", 0), 0u)
      << pf::test::Ui()->LastText();

  // The file opened again.
  CDateBise again;
  ASSERT_EQ(again.OpenMDB(path), 1);
  CMainDataSever m;
  m.SetDateBise(&again);
  const fGroup* g = m.pSysParameter ? m.pSysParameter->pCurGroup : nullptr;
  ASSERT_NE(g, nullptr);
  struct Want {
    int number, seat, order, result;
    float score;
  } want[] = {{1, 1, 0, 1, g->victory}, {4, 1, 1, 2, g->fail},  {5, 2, 0, 2, g->fail},
              {2, 2, 1, 1, g->victory}, {3, 3, 0, 3, g->deuce}, {6, 3, 1, 3, g->deuce}};
  for (const Want& w : want) {
    SCOPED_TRACE(w.number);
    player* p = m.FindPlayeNumber(w.number, -1);
    ASSERT_NE(p, nullptr);
    const Rival* r = p->FindRival(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Seat, w.seat);
    EXPECT_EQ(r->order, w.order);
    EXPECT_EQ(r->result, w.result);
    EXPECT_FLOAT_EQ(r->score, w.score);
    EXPECT_EQ(r->rival, 0);
  }
}

}  // namespace
