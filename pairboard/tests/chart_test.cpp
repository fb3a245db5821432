// The table-style knockout chart on a competition file: rounds and cells,
// header labels, extents, the group line, the pens of winner branches, the
// settings file kept in the user's folder, and the page tiles read back.
#include <QImage>
#include <fstream>

#include "board_test_util.h"
#include "pairboard/MyEliminateView.h"
#include "platform/format.h"

using namespace board_test;

namespace {

class ChartTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    docs = pf::test::MakeTempDir("chartdocs");
    if (const char* old = std::getenv("TAVRIX_DATA_DIR")) oldDocs = old;
    setenv("TAVRIX_DATA_DIR", docs.c_str(), 1);
  }
  void TearDown() override {
    if (oldDocs.empty()) unsetenv("TAVRIX_DATA_DIR");
    else setenv("TAVRIX_DATA_DIR", oldDocs.c_str(), 1);
  }
  // Eight entrants seated at tables 1..4 of round `first`; table 1's first
  // side won.
  void Make(int first = 1) {
    me::fixture::GroupSpec g;
    g.BpType = 3;
    Build(g, 8, {}, [first](CDateBise& d, const std::vector<int>& ids) {
      if (first == 1) return d.ExecuteSql("UPDATE Rival SET result=1 WHERE playid=?", {ids[0]});
      return d.ExecuteSql("UPDATE Rival SET Bout=?", {first});
    });
    m.SetDateBise(&db);
    ASSERT_NE(Group(), nullptr);
  }
  std::string docs, oldDocs;
};

}  // namespace

TEST_F(ChartTest, CellsRoundsAndLabels) {
  Make();
  CMyEliminateView view;
  ChartStage stage;
  stage.slotCount = 8;
  view.SetPlayReseat(&m, &stage, nullptr);
  EXPECT_EQ(view.RoundCount(), 3);
  int perRound[5] = {0, 0, 0, 0, 0};
  for (const auto& c : view.Cells()) ++perRound[c->round];
  EXPECT_EQ(perRound[1], 8);
  EXPECT_EQ(perRound[2], 4);
  EXPECT_EQ(perRound[3], 2);
  EXPECT_EQ(perRound[4], 1);
  // Round 1 holds the seated entrants by table and side; later cells sit
  // centred between their feeders.
  playerGrid* a = view.FindPlayerGrid(1, 1, 0);
  playerGrid* b = view.FindPlayerGrid(1, 1, 1);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->entrant, ByNumber(1));
  EXPECT_EQ(b->entrant, ByNumber(2));
  playerGrid* next = view.FindPlayerGrid(2, 1, 0);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->feeder[0], a);
  EXPECT_EQ(next->feeder[1], b);
  EXPECT_EQ(a->parent, next);
  EXPECT_EQ((next->rect.top + next->rect.bottom) / 2,
            (a->rect.top + a->rect.bottom + b->rect.top + b->rect.bottom) / 4);
  EXPECT_EQ(view.HeaderLabels(), (std::vector<std::string>{"第1轮", "第2轮", "第3轮"}));
  // The winner's branch and the pen into an empty cell.
  EXPECT_TRUE(CMyEliminateView::WinnerBranch(a));
  EXPECT_FALSE(CMyEliminateView::WinnerBranch(b));
  EXPECT_FALSE(CMyEliminateView::WinnerLastSegment(next));
  // Extents of direction 0: W(R+1) + GX R by GY(N-1) + T + H N.
  const ChartSettings& s = view.settings;
  EXPECT_EQ(view.HeaderHeight(), 37 + 30);
  EXPECT_EQ(view.TotalWidth(), std::max(80 * 4 + 45 * 3, view.TotalWidth()));
  EXPECT_EQ(view.TotalHeight(), s.cellGap * 7 + view.HeaderHeight() + s.cellH * 8);
  EXPECT_EQ(view.ChartPicture().width(), view.TotalWidth());

  // One slot: the stage winner's cell only.
  stage.slotCount = 1;
  view.SetPlayReseat(&m, &stage, nullptr);
  EXPECT_EQ(view.RoundCount(), 0);
  ASSERT_EQ(view.Cells().size(), 1u);
  EXPECT_EQ(view.Cells()[0]->round, 1);
}

TEST_F(ChartTest, LaterFirstRoundLabelsGroupLineAndTitleWidth) {
  Make(3);
  CMyEliminateView view;
  view.settings.groupShow = 1;
  ChartStage stage;
  stage.slotCount = 8;
  stage.firstRound = 3;
  stage.firstPlace = 5;
  m.pSysParameter->title = std::string(60, 'W');
  view.SetPlayReseat(&m, &stage, nullptr);
  EXPECT_EQ(view.HeaderLabels(), (std::vector<std::string>{"第3轮(1)", "第4轮(2)", "第5轮(3)"}));
  EXPECT_EQ(view.GroupLine(), Group()->name + "[5-6名]");
  EXPECT_EQ(view.HeaderHeight(), 37 + 20 + 30);
  EXPECT_EQ(view.FindPlayerGrid(1, 2, 0)->entrant, ByNumber(3));
  // A title wider than the chart widens it; the vertical chart adds 60.
  const int wide = view.TotalWidth();
  EXPECT_GT(wide, 80 * 4 + 45 * 3);
  view.settings.direction = 1;
  view.RefreshShow();
  EXPECT_EQ(view.TotalWidth(), wide + 60);
  EXPECT_EQ(view.HeaderPicture().width(), 30);
}

TEST_F(ChartTest, SettingsLiveInTheUserFolderAndTilesReadBack) {
  Make();
  {
    CMyEliminateView view;
    EXPECT_EQ(view.settings.cellW, 80);
    view.settings.cellW = 90;
    view.settings.play.name = std::string(40, 'F');
  }
  // Written to the user's copy on close, and read before the shipped one.
  const std::string user = CMyEliminateView::UserSettingsFile();
  EXPECT_EQ(user.rfind(docs, 0), 0u);
  EXPECT_EQ(GetPrivateProfileInt("rect", "x", 0, user), 90);
  CMyEliminateView again;
  EXPECT_EQ(again.settings.cellW, 90);
  EXPECT_EQ(again.settings.play.name.size(), 31u);  // a face name holds 31 characters

  const std::vector<BRect> tiles = CMyEliminateView::TileRects(2000, 1500, 0);
  ASSERT_EQ(tiles.size(), 6u);
  EXPECT_EQ(tiles[2].right - tiles[2].left, 554);
  EXPECT_EQ(tiles[5].bottom - tiles[5].top, 484);
  ChartStage stage;
  stage.slotCount = 8;
  again.SetPlayReseat(&m, &stage, nullptr);
  const int n = again.GetImgButt();
  ASSERT_GE(n, 1);
  for (const ChartTile& t : again.Tiles()) {
    QImage img;
    ASSERT_TRUE(img.loadFromData(t.buffer.data(), static_cast<int>(t.buffer.size()), "BMP"));
    EXPECT_EQ(img.width(), t.width);
    EXPECT_EQ(img.height(), t.height);
  }
}

TEST_F(ChartTest, ShippedSettingsAndButtonPictures) {
  // The shipped settings hold the defaults, and the three button pictures
  // beside them load as BMPs with the key colour round their edges.
  const std::string img = pf::JoinPath(GetProgramDir(), "img");
  ChartSettings shipped;
  shipped.cellW = shipped.cellH = 0;
  shipped.Load(CMyEliminateView::ShippedSettingsFile());
  EXPECT_EQ(shipped.cellW, 80);
  EXPECT_EQ(shipped.cellH, 23);
  EXPECT_EQ(shipped.vicColor, ChartSettings().vicColor);
  EXPECT_EQ(shipped.unit.color, ChartSettings().unit.color);
  EXPECT_EQ(shipped.boutLine, 1);

  CMyEliminateView view;
  const struct {
    const char* file;
    int w, h;
    const QImage& loaded;
  } pictures[] = {{"sButt.bmp", 40, 20, view.WinnerImage()},
                  {"EditButt.bmp", 32, 16, view.EditImage()},
                  {"editor.bmp", 18, 18, view.QuickEntryImage()}};
  for (const auto& pic : pictures) {
    QImage read;
    ASSERT_TRUE(read.load(QString::fromStdString(pf::JoinPath(img, pic.file)), "BMP")) << pic.file;
    EXPECT_EQ(read.size(), QSize(pic.w, pic.h)) << pic.file;
    EXPECT_EQ(read.pixelColor(0, 0), QColor(0, 128, 0)) << pic.file;
    EXPECT_NE(read.pixelColor(pic.w / 4, pic.h / 2), QColor(0, 128, 0)) << pic.file;
    EXPECT_EQ(pic.loaded.size(), read.size()) << pic.file;
  }

  // Another program folder whose settings say 70: read while the user has
  // no copy of their own, never written back there.
  const std::string prog = pf::test::MakeTempDir("chartprog");
  pf::MakeDirs(pf::JoinPath(prog, "img"));
  const std::string mine = pf::JoinPath(prog, "img/Eliniatedisk.ini");
  { std::ofstream(mine) << "[rect]\nx=70\n"; }
  setenv("TAVRIX_PROGRAM_DIR", prog.c_str(), 1);
  {
    CMyEliminateView fresh;
    EXPECT_EQ(fresh.settings.cellW, 70);
    EXPECT_EQ(fresh.settings.cellH, 23);
    fresh.settings.cellH = 30;
  }
  unsetenv("TAVRIX_PROGRAM_DIR");
  std::string text;
  ASSERT_TRUE(pf::ReadWholeFile(mine, text));
  EXPECT_EQ(text, "[rect]\nx=70\n");
  EXPECT_EQ(GetPrivateProfileInt("rect", "x", 0, CMyEliminateView::UserSettingsFile()), 70);
  EXPECT_EQ(GetPrivateProfileInt("rect", "y", 0, CMyEliminateView::UserSettingsFile()), 30);
}
