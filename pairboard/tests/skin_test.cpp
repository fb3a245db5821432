// Desk skins, the composed desks and their layout.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "board_test_util.h"
#include "pairboard/BoardImages.h"
#include "platform/folders.h"
#include "platform/format.h"

using namespace board_test;

// Qt's image-format plugins carry thread-local storage; the leak checker of
// this compiler faults while walking it at exit (a fault of the checker, not
// of the program), so it leaves thread-local storage out of its scan.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

namespace {

// Sets only BpType; the rest of the spec keeps its defaults. Tests that need another pairing or
// team kind change their own copy, so nothing passes from one test to the next.
me::fixture::GroupSpec Points() {
  me::fixture::GroupSpec g;
  g.BpType = 0;
  return g;
}

}  // namespace

// Adds only a suite name to BoardTest. GoogleTest builds a new fixture object for each test, so a
// test may change r, m or the group freely.
class TestDeskSkin : public BoardTest {};

TEST_F(TestDeskSkin, WithoutSkinFilesDesksUseTheDefaults) {
  Build(Points(), 4);
  Open(ProgramWithSkin("", ""));
  EXPECT_EQ(r->deskWidth, 207);
  EXPECT_EQ(r->deskHeight, 172);
  EXPECT_EQ(r->seats.size(), 2u);
  DeskItem* d = Desk(1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->image.size(), QSize(207, 172));
  // Only texts: no image of the skin exists.
  for (const DrawStep& s : d->steps) EXPECT_EQ(s.kind, DrawStep::Text) << s.name;

  // The colours below belong to a selected desk, so the selection must come before the steps are
  // searched for the number.
  r->SelectDesk(d);
  auto number = Texts(d, "1");
  ASSERT_FALSE(number.empty());
  EXPECT_EQ(number[0]->color, 0xFFFFFF00u);
  EXPECT_TRUE(number[0]->highlight);
  EXPECT_EQ(number[0]->halo, 0xFF0080FFu);
  EXPECT_EQ(number[0]->fontPx, 38);
  // Both seats' points, "0" in opaque green.
  auto points = Texts(d, "0");
  // Both seats show the same text, so the two hits must come from two seats; a single hit would
  // mean that one seat lost its points.
  ASSERT_EQ(points.size(), 2u);
  for (const DrawStep* s : points) EXPECT_EQ(s->color, 0xFF00FF00u);
}

TEST_F(TestDeskSkin, FourColourKeysPackAlphaRedGreenBlue) {
  Build(Points(), 2);
  Open(ProgramWithSkin("disk2.ini",
                       "[DeskLayout_pPlay1]\nIntegralcolor_R=128\nIntegralcolor_G=255\nIntegralcolor_B=0\n"
                       "Integralcolor_p=0\nNumberBkcolor_R=x\n"
                       "[RepeatScore]\nbShow=1\nWidth=50\nColor_R=1\nColor_G=2\nColor_B=3\n"));
  // The R key fills the top byte, which QRgb reads as alpha, then G is red, B is green and p is
  // blue. So 128, 255, 0, 0 gives 0x80FF0000, a half-clear red.
  EXPECT_EQ(r->seats[0].Integral.color, 0x80FF0000u);
  // Garbage reads as 0; the other keys keep their defaults.
  EXPECT_EQ(r->seats[0].Number.Bkcolor, 0x000080FFu);
  // The file has no section for seat 2, so this seat keeps the opaque green default and takes
  // nothing over from seat 1.
  EXPECT_EQ(r->seats[1].Integral.color, 0xFF00FF00u);
  // The deal strip's colours have three keys and a fixed fourth byte.
  EXPECT_TRUE(r->dealStrip.bShow);
  // Here R, G and B fill the three upper bytes and the lowest is C0 whatever the file says: 1, 2,
  // 3 gives 0x010203C0.
  EXPECT_EQ(r->dealStrip.color, 0x010203C0u);
  EXPECT_EQ(r->dealStrip.Bkcolor, 0xFFFFFFC0u);
  // The strip keeps edges, not a width: Width=50 with no key for the left side puts the right edge
  // at 50.
  EXPECT_EQ(r->dealStrip.right, 50);
}

TEST_F(TestDeskSkin, TeamKindThreeReadsFourSeatSections) {
  me::fixture::GroupSpec g = Points();
  g.ToopType = 3;
  Build(g, 8);
  std::string ini;
  // Each section gets its own value, 11, 22, 33 and 44, so a seat that reads its neighbour's
  // section is noticed.
  for (int n = 1; n <= 4; ++n) ini += pf::Format("[DeskLayout_pPlay%d]\nNumber_left=%d\n", n, n * 11);
  Open(ProgramWithSkin("pkdisk.ini", ini));
  ASSERT_EQ(r->seats.size(), 4u);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(r->seats[n].Number.left, (n + 1) * 11);
  // Seats 1-2 at table 2n-1, seats 3-4 at table 2n.
  EXPECT_EQ(r->Count(), 2);
  // SeatPlayer counts from 0 while tables and players count from 1. Desk 1 covers tables 1 and 2
  // with players 1 to 4, so desk 2 begins with player 5 at table 3.
  EXPECT_EQ(Desk(1)->SeatPlayer(0)->number, 1);
  EXPECT_EQ(Desk(1)->SeatPlayer(3)->number, 4);
  EXPECT_EQ(Desk(2)->SeatPlayer(0)->number, 5);
}

TEST_F(TestDeskSkin, BindingTheSamePathKeepsTheLoadedImages) {
  Build(Points(), 2);
  Open();
  ASSERT_FALSE(r->deskBox.image.isNull());
  // Copies of a QImage that share their pixels have the same cacheKey, and a newly decoded one
  // gets a new key. An equal key therefore proves that no second decoding took place, which
  // comparing pixels could not show.
  const qint64 key = r->deskBox.image.cacheKey();
  r->LoadSkin(CArrangPlay::SkinFileFor(Group()));
  EXPECT_EQ(r->deskBox.image.cacheKey(), key);
  // Another skin and back: the skin is read again (the other one shows no
  // seat picture); its unchanged pictures are the ones decoded before.
  ASSERT_FALSE(r->seats[0].ImagBox.image.isNull());
  r->LoadSkin(GetProgramDir() + "/img/disk1.ini");
  EXPECT_TRUE(r->seats[0].ImagBox.image.isNull());
  r->LoadSkin(CArrangPlay::SkinFileFor(Group()));
  EXPECT_FALSE(r->seats[0].ImagBox.image.isNull());
  // The desk picture survives a change of skin file in both directions, so its decoded pixels are
  // kept by something that outlives the binding to one skin.
  EXPECT_EQ(r->deskBox.image.cacheKey(), key);
}

namespace {
// A picture file of `size` filled with `colour`, dated `secondsLater` after
// now so that a rewrite within the same clock tick still shows as a change.
void WritePicture(const std::string& path, QSize size, QColor colour, int secondsLater = 0) {
  QImage img(size, QImage::Format_ARGB32);
  img.fill(colour);
  // A fatal assertion in a helper leaves only the helper. If saving fails the test is marked as
  // failed, but its remaining lines still run.
  ASSERT_TRUE(img.save(QString::fromStdString(path)));
  if (secondsLater) {
    // Counts from the date the file has just received, so the shift holds whatever resolution the
    // file system's clock has.
    const auto t = std::filesystem::last_write_time(path) + std::chrono::seconds(secondsLater);
    std::filesystem::last_write_time(path, t);
  }
}
}  // namespace

// The board's pictures are decoded once, also when a preload decodes them on
// its own thread, and again when their file changes; a missing file is an
// empty picture.
TEST(TestBoardImages, DecodedOnceUntilTheFileChanges) {
  const std::string dir = pf::test::MakeTempDir("pictures");
  // The widths run from 40 to 51, so a picture handed out under another file's name shows up by
  // its size: p03.png must be 43 wide.
  for (int i = 0; i < 12; ++i) WritePicture(pf::Format("%s/p%02d.png", dir.c_str(), i), QSize(40 + i, 30), Qt::red);
  WritePicture(dir + "/bk.jpg", QSize(800, 600), Qt::blue);
  {
    // The requests below come while the preload may still be decoding, so they must give the right
    // picture whether its thread has reached that file or not. The inner block ends the preload
    // before any file is rewritten.
    pb::BoardImagePreload preload(dir);
    const QImage bk = pb::BoardImage(dir + "/bk.jpg");
    // Only the size is compared, because JPEG does not keep exact colours. The PNG files do, so
    // their first pixel can be tested for equality.
    EXPECT_EQ(bk.size(), QSize(800, 600));
    for (int i = 0; i < 12; ++i) {
      const QImage p = pb::BoardImage(pf::Format("%s/p%02d.png", dir.c_str(), i));
      EXPECT_EQ(p.size(), QSize(40 + i, 30)) << i;
      EXPECT_EQ(p.pixelColor(0, 0), QColor(Qt::red)) << i;
    }
    EXPECT_EQ(pb::BoardImage(dir + "/bk.jpg").cacheKey(), bk.cacheKey());
  }
  const std::string p0 = dir + "/p00.png";
  const qint64 before = pb::BoardImage(p0).cacheKey();
  EXPECT_EQ(pb::BoardImage(p0).cacheKey(), before);
  // The new picture has the old size and name; its colour and its date, moved 2 seconds on, are
  // what differ. Size alone would not reveal the change.
  WritePicture(p0, QSize(40, 30), Qt::green, 2);
  const QImage changed = pb::BoardImage(p0);
  EXPECT_NE(changed.cacheKey(), before);
  EXPECT_EQ(changed.pixelColor(0, 0), QColor(Qt::green));

  std::filesystem::remove(p0);
  // The picture was decoded a moment ago, but a removed file must not be answered from the kept
  // copy.
  EXPECT_TRUE(pb::BoardImage(p0).isNull());
  EXPECT_TRUE(pb::BoardImage(dir + "/none.png").isNull());
  // A preload of a folder that does not exist decodes nothing and ends.
  { pb::BoardImagePreload none(dir + "/missing"); }
}

TEST(TestSkinChoice, EachGroupKindPicksItsFile) {
  // With pairing 0 or 1 the team kind decides: 0 gives disk2.ini and 1 gives disk1.ini, and for
  // pairing 0 kind 3 gives pkdisk.ini. Pairings 5 and 6 override the kind in the listed rows, with
  // disk2.ini and disk_2.ini, so {5, 3} is not pkdisk.ini.
  struct Case {
    short bp, kind;
    const char* file;
  } cases[] = {
      {0, 0, "disk2.ini"},  {1, 0, "disk2.ini"},   {0, 1, "disk1.ini"},   {1, 1, "disk1.ini"},
      {5, 1, "disk2.ini"},  {6, 1, "disk_2.ini"},  {2, 2, "disk_2.ini"},  {5, 2, "disk2.ini"},
      {6, 0, "disk_2.ini"}, {0, 3, "pkdisk.ini"},  {5, 3, "disk2.ini"},   {6, 3, "disk_2.ini"},
  };
  // With no group at all there is still a skin path to load, the one that team kind 1 gets with
  // pairing 0.
  EXPECT_EQ(CArrangPlay::SkinFileFor(nullptr), GetProgramDir() + "/img/disk1.ini");
  for (const Case& c : cases) {
    fGroup g;
    g.BpType = c.bp;
    g.ToopType = c.kind;
    EXPECT_EQ(CArrangPlay::SkinFileFor(&g), GetProgramDir() + "/img/" + c.file)
        << "pairing " << c.bp << " team kind " << c.kind;
  }
}

class TestDeskLayout : public BoardTest {};

TEST_F(TestDeskLayout, ColumnsGapAndPlacesFollowTheClientWidth) {
  Build(Points(), 12);
  Open("", 1000);
  // A desk takes 211 pixels of width beside the gap. 1000 / 211 gives 4 columns; the 156 pixels
  // left over, shared among 5 gaps, give 31. Desk 1 starts at 31 + 2 = 33 and desk 2 at 33 + 211 +
  // 31 = 275.
  EXPECT_EQ(r->columns, 4);
  EXPECT_EQ(r->gap, 31);
  EXPECT_EQ(r->rows, 2);
  EXPECT_EQ(Desk(1)->left, 33);
  EXPECT_EQ(Desk(2)->left, 275);
  EXPECT_EQ(Desk(1)->top, 5);
  EXPECT_EQ(Desk(5)->left, 33);
  // Rows are 182 pixels apart and a desk starts 5 pixels into its row, so desk 5, the first of row
  // 2, lies at 182 + 5. The content height counts whole rows, 2 * 182.
  EXPECT_EQ(Desk(5)->top, 187);
  EXPECT_EQ(r->ContentHeight(), 2 * 182);

  // Narrower than a single desk: the column count stays at 1 and the gap at 0 instead of falling
  // to zero or below. The client is set by hand, so LayoutDesks has to be called before the new
  // places can be read.
  r->client = QRect(0, 0, 100, 300);
  r->LayoutDesks();
  EXPECT_EQ(r->columns, 1);
  EXPECT_EQ(r->gap, 0);
  EXPECT_EQ(r->rows, 6);
  EXPECT_EQ(Desk(1)->left, 2);
  EXPECT_EQ(Desk(6)->left, 2);
  EXPECT_EQ(Desk(6)->top, 5 * 182 + 5);
}

TEST_F(TestDeskLayout, AnOddCountGivesAPartialLastDesk) {
  // Players 1 and 2 met in round 1 and meet again at table 1 of round 2;
  // player 5 sits alone at table 3 and had met player 1 before too.
  me::fixture::GroupSpec g = Points();
  // One finished round makes round 2 the current one. Its rows are inserted by the callback below,
  // while the list before it describes round 1.
  g.doneBout = 1;
  Build(g, 5,
        {{0, 1, 0, 1}, {1, 1, 1, 2}, {2, 2, 0, 1}, {3, 2, 1, 2}, {4, 3, 0, 1}},
        [](CDateBise& d, const std::vector<int>& ids) {
          // Table and side for players 1 to 5 in order. Players 1 and 2 share table 1 again, 3 and
          // 4 share table 2, and {3, 0} puts player 5 on the first side of table 3 with nobody
          // opposite.
          const int seats[5][2] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}};
          for (int i = 0; i < 5; ++i)
            if (!d.ExecuteSql("INSERT INTO Rival([playid],[Bout],[Seat],[rival],[integral],[order],[result],"
                              "[warning],[score],[move],[compositor],[jf]) VALUES (?,2,?,0,0,?,0,0,0,0,0,0)",
                              {ids[i], seats[i][0], seats[i][1]}))
              return false;
          return true;
        });
  Open();
  ASSERT_EQ(m.CurBout, 2);
  ASSERT_EQ(r->Count(), 3);
  EXPECT_EQ(Desk(1)->d.bRepeat, 1);
  EXPECT_TRUE(HasImage(Desk(1), "Warn.png"));
  EXPECT_EQ(Desk(2)->d.bRepeat, 1);
  DeskItem* last = Desk(3);
  EXPECT_EQ(last->SeatPlayer(0)->number, 5);
  // An empty seat is a null player, so code that walks the seats must check before using one.
  // Without an opponent there is no pair that could be a repeat, hence no warning picture either.
  EXPECT_EQ(last->SeatPlayer(1), nullptr);
  EXPECT_EQ(last->d.bRepeat, 0);
  EXPECT_FALSE(HasImage(last, "Warn.png"));
}

TEST_F(TestDeskLayout, SingleKnockoutRoundsUpToAPowerOfTwo) {
  me::fixture::GroupSpec g = Points();
  g.BpType = 3;
  Build(g, 5);
  Open();
  // Five players round up to 8 places, which makes 4 desks. Desk 4 has nobody in its first seat
  // but still has two seats to draw.
  EXPECT_EQ(r->Count(), 4);
  EXPECT_EQ(Desk(4)->SeatPlayer(0), nullptr);
  EXPECT_EQ(Desk(4)->SeatCount(), 2);
}

TEST_F(TestDeskLayout, HoverAndSelectionFollowTheHitCode) {
  Build(Points(), 4);
  Open();
  const SeatLayout& s2 = r->seats[1];
  DeskItem* d = Desk(2);
  // Over seat 2's Victory button of desk 2.
  const QPoint over(d->left + s2.Victory.x + 3, d->top + s2.Victory.y + 3);
  ASSERT_TRUE(r->TrackHover(over));
  EXPECT_EQ(r->hovered, d);
  // The low three bits name the part under the pointer, 1 for the Victory button; the Fail button
  // gives 2. The remaining bits mark the hover and its seat, apart from the bits used for a
  // selection.
  EXPECT_EQ(d->state, 0x40 | 0x200 | 1);
  EXPECT_TRUE(HasImage(d, "sButt.png"));
  // The result says whether anything changed, so the same point given twice reports a change only
  // once.
  EXPECT_FALSE(r->TrackHover(over));
  ASSERT_TRUE(r->SelectHovered());
  // The selection takes its seat from the hover: seat 2 is stored from bit 3 upwards, next to the
  // flag 0x80. Masking leaves out the hover bits, which are still set while the pointer rests
  // here.
  EXPECT_EQ(d->state & DESK_SELECT_BITS, 0x80 | (2 << 3));
  // Leaving the desk takes its hover bits and buttons away.
  EXPECT_TRUE(r->TrackHover(QPoint(1, 1)));
  EXPECT_EQ(r->hovered, nullptr);
  EXPECT_EQ(d->state, 0x80 | (2 << 3));
  EXPECT_FALSE(HasImage(d, "sButt.png"));
}

TEST_F(TestDeskLayout, ButtonsOnlyWhileResultsMayBeEdited) {
  Build(Points(), 2);
  Open();
  DeskItem* d = Desk(1);
  const QPoint over(d->left + r->seats[0].Fail.x + 2, d->top + r->seats[0].Fail.y + 2);
  struct Case {
    int lock, exitGroup;
    int part;
  } cases[] = {{0, 0, 2}, {1, 0, 0}, {0, 1, 0}};
  for (const Case& c : cases) {
    // Both conditions are written on each turn, so the lock of the second case does not last into
    // the third. Either one alone turns the part into 0.
    m.Lock = c.lock;
    Group()->BoutExit = c.exitGroup;
    DeskItem* hit = nullptr;
    EXPECT_EQ(r->HitTest(over, &hit) & 7, c.part) << c.lock << c.exitGroup;
    // The desk is still reported when its buttons are off, so hovering and selecting it do not
    // depend on the right to edit.
    EXPECT_EQ(hit, d);
  }
}

class TestDealStrip : public BoardTest {};

TEST_F(TestDealStrip, CellsWrapAndANarrowStripDrawsNothing) {
  Build(Points(), 2);
  Open();
  // 60 pixels hold five cells of 12, so ten cells need two rows and index 5 opens the second. Such
  // a cell is drawn 9 wide, leaving 3 pixels clear. Widths 12 and 11 stand on either side of the
  // limit: one cell or none.
  struct Case {
    int width, count;
    size_t cells;
    int cellWidth;    // width of a drawn cell
    int secondRowAt;  // index of the first cell of row 2, or -1
  } cases[] = {
      {10, 5, 0, 0, -1},  // narrower than one 12-pixel cell
      {120, 4, 4, 18, -1},
      {60, 10, 10, 9, 5},
      {12, 1, 1, 9, -1},
      {11, 1, 0, 0, -1},
  };
  for (const Case& c : cases) {
    DealStrip strip;
    strip.bShow = true;
    strip.left = 10;
    strip.top = 20;
    strip.right = 10 + c.width;
    strip.bottom = 40;
    strip.color = 0xC0FF0000;
    strip.Bkcolor = 0xC0000000;
    std::vector<DrawStep> out;
    // The games come as a bit mask with the first one in the lowest bit. 0x1 paints cell 0 in the
    // strip's colour and the following cells in its background colour.
    r->DrawDealStrip(out, strip, 0x1, c.count);
    ASSERT_EQ(out.size(), c.cells) << c.width << "/" << c.count;
    // The narrow cases have no first step, so the checks on out[0] must be skipped.
    if (out.empty()) continue;
    EXPECT_EQ(out[0].dst.width(), c.cellWidth);
    EXPECT_EQ(out[0].color, 0xC0FF0000u);
    if (out.size() > 1) { EXPECT_EQ(out[1].color, 0xC0000000u); }
    if (c.secondRowAt >= 0) {
      // The second row returns to the strip's left edge, 10, and lies below its top, 20.
      EXPECT_EQ(out[c.secondRowAt].dst.left(), 10);
      EXPECT_GT(out[c.secondRowAt].dst.top(), 20);
    }
  }
}

TEST_F(TestDealStrip, HowellDeskReadsGamesWithoutTouchingTheRecord) {
  me::fixture::GroupSpec g = Points();
  g.BpType = 6;
  Build(g, 2, {}, [](CDateBise& d, const std::vector<int>& ids) {
    DbValue rid;
    // The games refer to the Rival row by its id, so the id of player 1's round 1 row must be
    // known before they can be inserted.
    d.QueryValue("SELECT id FROM Rival WHERE playid=? AND Bout=1", {ids[0]}, rid);
    for (int k = 1; k <= 3; ++k)
      if (!d.ExecuteSql("INSERT INTO RivalScore([RivalId],[jcSum],[order],[result],[warning],[score],[score1],"
                        "[score2],[rival]) VALUES (?,?,0,?,0,0,0,0,0)",
                        {rid.AsInt(), k, k == 2 ? 0 : 1}))
        return false;
    return true;
  });
  Open();
  // Set to 2 while three games are stored: drawing must neither cut the loaded list to that number
  // nor show fewer cells.
  Group()->Match.pkScore = 2;
  player* p1 = ByNumber(1);
  ASSERT_TRUE(m.LoadRivalScore(p1->CurRival, 3));
  ASSERT_EQ(p1->CurRival->Games.size(), 3u);
  // The address is kept, not a copy of the values, because a list cleared and loaded again would
  // hold equal games in new objects.
  const RivalScore* firstGame = p1->CurRival->Games.front();
  r->DrawDesk(Desk(1));
  EXPECT_EQ(p1->CurRival->Games.size(), 3u);
  EXPECT_EQ(p1->CurRival->Games.front(), firstGame);
  std::vector<QRgb> cells;
  for (const DrawStep& s : Desk(1)->steps)
    if (s.kind == DrawStep::Fill) cells.push_back(s.color);
  ASSERT_EQ(cells.size(), 3u);
  // The stored results are 1, 0, 1, so the strip's colour, its background and its colour again
  // must follow in the order of the games.
  EXPECT_EQ(cells[0], r->dealStrip.color);
  EXPECT_EQ(cells[1], r->dealStrip.Bkcolor);
  EXPECT_EQ(cells[2], r->dealStrip.color);
}

TEST_F(TestDeskSkin, HistoryStripMarksEachRoundByStyle) {
  // Player 1: round 1 first seat, round 2 a bye, round 3 (current) second seat.
  me::fixture::GroupSpec g = Points();
  g.doneBout = 2;
  Build(g, 2, {}, [](CDateBise& d, const std::vector<int>& ids) {
    const char* sql =
        "INSERT INTO Rival([playid],[Bout],[Seat],[rival],[integral],[jf],[order],[result],[warning],[score],"
        "[move],[compositor]) VALUES (?,?,?,?,0,0,?,?,0,0,0,0)";
    return d.ExecuteSql(sql, {ids[0], 2, 1, 1, 0, 1}) && d.ExecuteSql(sql, {ids[1], 2, 0, 0, 0, 5}) &&
           d.ExecuteSql(sql, {ids[0], 3, 1, 0, 1, 0}) && d.ExecuteSql(sql, {ids[1], 3, 1, 0, 0, 0});
  });
  Open();
  ASSERT_EQ(m.CurBout, 3);
  player* p1 = ByNumber(1);
  ASSERT_EQ(Desk(1)->SeatPlayer(1), p1);
  // These moves are set after Open, on the loaded records. In style 3 the move of 1 appears as the
  // first frame of UpDn.png and the move of 2 as the frame at 8, while round 3 gets no mark.
  p1->FindRival(1)->move = 1;
  p1->FindRival(2)->move = 2;
  struct Mark {
    const char* name;
    int srcX;
  };
  // One row for each style, marks in round order. Style 1 uses the pictures of style 0 with the
  // frame at 8 for rounds 1 and 3; style 2 swaps black and white. Round 2 looks the same in the
  // four styles.
  const std::vector<Mark> expected[4] = {
      {{"UpBlackChess.png", 0}, {"UpDn.png", 8}, {"WhiteChess.png", 0}},
      {{"UpBlackChess.png", 8}, {"UpDn.png", 8}, {"WhiteChess.png", 8}},
      {{"UpWhiteChess.png", 0}, {"UpDn.png", 8}, {"BlackChess.png", 0}},
      {{"UpDn.png", 0}, {"UpDn.png", 8}},
  };
  // Player 1 sits in the second seat this round, so the marks are looked for in that seat's area
  // and not in the first one's.
  const QRect order = r->seats[1].Order.ToQRect();
  for (int style = 0; style < 4; ++style) {
    Group()->bXhIco = static_cast<unsigned char>(style);
    r->DrawDesk(Desk(1));
    std::vector<const DrawStep*> marks;
    for (const DrawStep& s : Desk(1)->steps)
      if (s.kind == DrawStep::Image && order.contains(s.dst.topLeft()) && s.dst.width() == 8) marks.push_back(&s);
    ASSERT_EQ(marks.size(), expected[style].size()) << "style " << style;
    for (size_t k = 0; k < marks.size(); ++k) {
      EXPECT_EQ(marks[k]->name, expected[style][k].name) << "style " << style << " mark " << k;
      EXPECT_EQ(marks[k]->src.x(), expected[style][k].srcX) << "style " << style << " mark " << k;
      // The marks follow each other from the left edge without a space, 8 pixels each, so the
      // third starts at 16.
      EXPECT_EQ(marks[k]->dst.topLeft(), order.topLeft() + QPoint(8 * int(k), 0)) << "style " << style;
    }
  }
}

TEST_F(TestDeskSkin, ColourBalanceMarkAndNumberFollowTheStyle) {
  Build(Points(), 2);
  Open();
  player* p1 = ByNumber(1);
  const SeatLayout& s = r->seats[0];
  const QRgb dx = s.SeriesDx.color, dh = s.SeriesDh.color;
  // Were the two colours equal in the skin, the cases below could not tell which of them was used.
  ASSERT_NE(dx, dh);
  // The current game in the first seat adds 1 to the balance before the mark is chosen: -3 becomes
  // -2, 1 becomes 2, both with the number 2, and -1 becomes 0, which shows nothing. Frames are 14
  // wide, so frameX 42 is the fourth.
  struct Case {
    int before, style;
    int frameX;     // -1: no mark
    QRgb textColour;  // 0: no number
  } cases[] = {
      {-3, 0, 14, dh}, {-3, 1, 42, 0xFFFFFFFF}, {-3, 2, 0, dx}, {-3, 3, 98, 0},
      {1, 0, 0, dx},   {1, 1, 28, dx},          {1, 2, 14, dh}, {1, 3, 84, 0},
      {-1, 0, -1, 0},
  };
  for (const Case& c : cases) {
    p1->ColorBalance = c.before;
    Group()->bXhIco = static_cast<unsigned char>(c.style);
    r->DrawDesk(Desk(1));
    const DrawStep* mark = nullptr;
    const DrawStep* number = nullptr;
    for (const DrawStep& st : Desk(1)->steps) {
      // The number is found by its place, since the text 2 can also stand elsewhere on this desk
      // as a player number. It lies at the SeriesDx position even when it has the SeriesDh colour.
      if (st.kind == DrawStep::Image && st.name == "xhsum.png" && st.dst == s.Series.ToQRect()) mark = &st;
      if (st.kind == DrawStep::Text && st.dst.top() == s.SeriesDx.top && st.dst.left() == s.SeriesDx.left)
        number = &st;
    }
    const std::string at = pf::Format("balance %d style %d", c.before, c.style);
    if (c.frameX < 0) {
      EXPECT_EQ(mark, nullptr) << at;
    } else {
      ASSERT_NE(mark, nullptr) << at;
      EXPECT_EQ(mark->src, QRect(c.frameX, 0, 14, 14)) << at;
    }
    if (!c.textColour) {
      EXPECT_EQ(number, nullptr) << at;
    } else {
      ASSERT_NE(number, nullptr) << at;
      EXPECT_EQ(number->name, pf::Format("%d", std::abs(c.before + 1))) << at;
      EXPECT_EQ(number->color, c.textColour) << at;
      EXPECT_FALSE(number->highlight) << at;
    }
  }
}

// The second frame of a skin picture (a hovered seat, a selected desk) is
// scaled once and kept, and smoothing is left off where nothing is scaled:
// over a clear or a coloured ground the steps give the pixels that scaling
// the strip with smoothing at every draw gave, for every picture the shipped
// skin draws that way, and a picture changed is scaled again.
TEST_F(TestDeskSkin, PicturesScaledOnceGiveThePixelsOfScalingEachTime) {
  Build(Points(), 2);
  Open();
  // These pointers lead into r and its seat list, so the skin must not be loaded again while they
  // are in use.
  std::vector<ImageBox*> boxes{&r->deskBox};
  for (SeatLayout& s : r->seats) boxes.push_back(&s.ImagBox);
  auto hinted = [](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
  };
  auto ground = [](const ImageBox& b, QColor c) {
    // The margin of 8 lets a frame that spills over the right or bottom edge of its box show as a
    // difference instead of being clipped away.
    QImage g(b.x + b.width + 8, b.y + b.height + 8, QImage::Format_ARGB32_Premultiplied);
    g.fill(c);
    return g;
  };
  int checked = 0;
  for (ImageBox* b : boxes) {
    if (b->image.isNull()) continue;
    const int half = b->image.width() / 2, h = b->image.height();
    for (const bool first : {true, false})
      for (const QColor c : {QColor(Qt::transparent), QColor(30, 120, 200), QColor(200, 30, 40, 128)}) {
        std::vector<DrawStep> steps;
        r->DrawImageBox(steps, *b, first);
        ASSERT_EQ(steps.size(), 1u);
        QImage played = ground(*b, c), scaled = ground(*b, c);
        {
          // The painter must be gone before the image is compared; its block ends the painting.
          QPainter p(&played);
          CArrangPlay::PlaySteps(p, steps);
        }
        {
          QPainter p(&scaled);
          hinted(p);
          if (first) p.drawImage(QRect(b->x, b->y, b->width, b->height), b->image, QRect(0, 0, half, h));
          else p.drawImage(QRect(b->x - 2, b->y - 2, b->width + 2, b->height + 2), b->image, QRect(half, 0, half, h));
        }
        EXPECT_TRUE(played == scaled) << b->path << (first ? " first" : " second") << " frame on " << c.name().toStdString();
        ++checked;
      }
  }
  // Two frames on three grounds make 6 comparisons a picture, so at least two pictures must have
  // loaded. Without this, a skin with no pictures would pass unnoticed.
  EXPECT_GE(checked, 12);
  // A picture a step scales is still smoothed.
  {
    const ImageBox& b = r->deskBox;
    ASSERT_FALSE(b.image.isNull());
    DrawStep shrunk;
    shrunk.kind = DrawStep::Image;
    shrunk.image = b.image;
    shrunk.src = QRect(0, 0, b.image.width() / 2, b.image.height());
    // A fifth of the strip's width is less than the half it is taken from, and the height falls to
    // a third, so this step really scales and must match the smoothed drawing.
    shrunk.dst = QRect(3, 3, b.image.width() / 5, b.image.height() / 3);
    QImage played = ground(b, Qt::white), scaled = ground(b, Qt::white);
    {
      QPainter p(&played);
      CArrangPlay::PlaySteps(p, {shrunk});
    }
    {
      QPainter p(&scaled);
      hinted(p);
      p.drawImage(shrunk.dst, shrunk.image, shrunk.src);
    }
    EXPECT_TRUE(played == scaled);
  }
  // The same frame is kept; another picture is scaled anew.
  ImageBox& desk = r->deskBox;
  ASSERT_FALSE(desk.image.isNull());
  std::vector<DrawStep> a, b;
  r->DrawImageBox(a, desk, false);
  r->DrawImageBox(b, desk, false);
  EXPECT_EQ(a[0].image.cacheKey(), b[0].image.cacheKey());
  // A deep copy, so filling it leaves the pixels shared with the kept pictures alone. Path and box
  // stay the same, and only the image itself can show that the scaled frame is out of date.
  QImage other = desk.image.copy();
  other.fill(QColor(10, 200, 10));
  desk.image = other;
  std::vector<DrawStep> c;
  r->DrawImageBox(c, desk, false);
  // One colour all over stays the same when scaled, so the middle pixel can be compared exactly,
  // well away from the edges.
  EXPECT_EQ(c[0].image.pixelColor(c[0].image.width() / 2, c[0].image.height() / 2), QColor(10, 200, 10));
}
