// Referee records of a round: the arrange row with its photos and its
// recognised board, on new files and on files with an older arrange table.
#include <gtest/gtest.h>

#include "teams_test_util.h"

using teamstest::Count;
using teamstest::Query;
using teamstest::TeamsFile;

namespace {

// Checks that referee records written through updatArrange come back the same, both through the
// manager m and through plain SQL on db, the open file m works on. One write stores the arrange
// row, its photos in RefereeImag and its board in ChessRecognition; ReadArrange then finds the
// record by group, round, table and board. The fixture gives each test a file of its own, so
// counts can span whole tables. The upgrade test at the end stands apart from it and builds a file
// with an older arrange table.
class RefereeRecords : public TeamsFile {
 protected:
  // The base SetUp has to come first: it runs m.initdat() before Build hands the file to m.
  void SetUp() override {
    TeamsFile::SetUp();
    me::fixture::Spec spec;
    Build(spec);
  }
  static RefereeImagPath* Photo(const std::string& path) {
    auto* e = new RefereeImagPath;
    e->sWebpath = path;
    return e;
  }
};

// The whole round read at once gives, board by board and in the order asked,
// what reading each board alone gives: the first row of a board, old rows
// without a board as the table's record, photos and the recognised board.
TEST_F(RefereeRecords, RoundReadMatchesBoardByBoardReads) {
  // Only 乙 gets a photo and a board picture, so the comparison covers a record with both as well
  // as records with neither. A failing ASSERT in here leaves just the lambda, not the test.
  auto add = [&](int group, int bout, int seat, int seat1, const char* referee) {
    RefereeArrange r;
    r.Group = group;
    r.Bout = bout;
    r.Seat = seat;
    r.Seat1 = seat1;
    r.Referee = referee;
    if (std::string(referee) == "乙") {
      r.Images.AddTail(Photo("https://x/p.jpg"));
      r.Recognition.sWebpath = "https://x/b.png";
    }
    ASSERT_TRUE(m.updatArrange(&r));
  };
  add(7, 2, 1, 0, "甲");
  add(7, 2, 3, 0, "乙");
  add(7, 2, 3, 0, "乙二");  // a second row of table 3: the first counts
  add(7, 2, 5, 2, "丙");
  // This row and the next are for table 2, but in round 3 and in group 8. Asking for table 2 in
  // group 7, round 2 must therefore find nothing.
  add(7, 3, 2, 0, "别轮");
  add(8, 2, 2, 0, "别组");
  ASSERT_TRUE(m.pDateBise->ExecuteSql("INSERT INTO arrange([Group],[Bout],[Seat],[Referee]) VALUES (7,2,4,'旧')"));
  // Set to NULL by hand so that no column default can stand in; the row must still be found as
  // board 0 of table 4.
  ASSERT_TRUE(m.pDateBise->ExecuteSql("UPDATE arrange SET [Seat1]=NULL WHERE [Referee]='旧'"));

  // Six boards out of table order, of which four have a row: (5,2), (1,0), (3,0) and (4,0).
  const std::vector<std::pair<int, int>> boards = {{5, 2}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 1}};
  std::vector<RefereeArrange*> all = m.ReadArranges(7, 2, boards);
  std::vector<std::string> seen;
  size_t k = 0;
  for (const auto& [seat, seat1] : boards) {
    RefereeArrange one;
    // The round read leaves no gap for a board without a row, so k moves on only when the single
    // read finds one. Here (2,0) and (5,1) are skipped.
    if (!m.ReadArrange(&one, 7, 2, seat, seat1)) continue;
    ASSERT_LT(k, all.size());
    const RefereeArrange* r = all[k++];
    EXPECT_EQ(r->id, one.id);
    EXPECT_EQ(r->Seat, one.Seat);
    EXPECT_EQ(r->Seat1, one.Seat1);
    EXPECT_EQ(r->Group, 7);
    EXPECT_EQ(r->Referee, one.Referee);
    EXPECT_EQ(r->Images.size(), one.Images.size());
    EXPECT_EQ(r->Recognition.sWebpath, one.Recognition.sWebpath);
    seen.push_back(r->Referee);
  }
  // Catches surplus records at the end of the round read, which the loop would not reach.
  EXPECT_EQ(k, all.size());
  EXPECT_EQ(seen, (std::vector<std::string>{"丙", "甲", "乙", "旧"}));
  // The records returned by ReadArranges belong to the caller.
  for (RefereeArrange* r : all) delete r;
  EXPECT_TRUE(m.ReadArranges(7, 2, {}).empty());
}

TEST_F(RefereeRecords, RecordWithPhotosAndBoardRoundTrips) {
  RefereeArrange r;
  r.Group = 9001;
  r.Bout = 3;
  r.Seat = 4;
  r.Seat1 = 2;
  r.p1 = 1.5f;
  r.p2 = 0.5f;
  r.result = REFEREE_DRAW;
  r.Referee = "裁判'甲\"";
  // Pasted into a statement, this text would end it and drop the table; it has to be stored as
  // plain data, like the quotes in the other fields.
  r.tel = "138'); DROP TABLE arrange; --";
  r.device_id = "dev-1";
  r.chess_id = "g'7";
  r.exchange = 1;
  r.update = "2026-12-17 10:00";
  r.Images.AddTail(Photo("https://x/a'1.jpg"));
  r.Images.AddTail(Photo("https://x/b\"2.jpg"));
  r.Recognition.sWebpath = "https://x/board.png";
  r.Recognition.sgf = "(;GM[1]SZ[19]C['quoted'])";
  r.Recognition.goMatrix = "0,1,2\n2,1,0";
  r.Recognition.goCount = "黑胜'3/4子";
  ASSERT_TRUE(m.updatArrange(&r));
  // The write puts the new row ids into the caller's record and into its photos.
  ASSERT_GT(r.id, 0);
  for (RefereeImagPath* e : r.Images) EXPECT_GT(e->id, 0);

  RefereeArrange back;
  ASSERT_TRUE(m.ReadArrange(&back, 9001, 3, 4, 2));
  EXPECT_EQ(back.id, r.id);
  EXPECT_EQ(back.Group, 9001);
  EXPECT_EQ(back.Seat1, 2);
  EXPECT_FLOAT_EQ(back.p1, 1.5f);
  EXPECT_FLOAT_EQ(back.p2, 0.5f);
  EXPECT_EQ(back.result, REFEREE_DRAW);
  EXPECT_EQ(back.Referee, r.Referee);
  EXPECT_EQ(back.tel, r.tel);
  EXPECT_EQ(back.device_id, "dev-1");
  EXPECT_EQ(back.chess_id, "g'7");
  EXPECT_EQ(back.exchange, 1);
  EXPECT_EQ(back.update, r.update);
  ASSERT_EQ(back.Images.size(), 2u);
  EXPECT_EQ(back.Images.front()->sWebpath, "https://x/a'1.jpg");
  EXPECT_EQ(back.Images.back()->sWebpath, "https://x/b\"2.jpg");
  EXPECT_EQ(back.Recognition.sgf, r.Recognition.sgf);
  EXPECT_EQ(back.Recognition.goMatrix, r.Recognition.goMatrix);
  EXPECT_EQ(back.Recognition.goCount, r.Recognition.goCount);
  EXPECT_EQ(back.Recognition.sWebpath, r.Recognition.sWebpath);

  // Written back unchanged, every column stays as stored.
  ASSERT_TRUE(m.updatArrange(&back));
  // back carries the ids it was read with, so the second write has to update: still one row, two
  // photos and one board.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM arrange"), 1);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM RefereeImag"), 2);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM ChessRecognition"), 1);
  // Read by SQL, past ReadArrange, so that a change made in writing and undone in reading would
  // show.
  EXPECT_EQ(Query(db, "SELECT tel FROM arrange WHERE id=?", {r.id}).AsString(), r.tel);
  EXPECT_EQ(Query(db, "SELECT [update] FROM arrange WHERE id=?", {r.id}).AsString(), r.update);

  // Other keys find nothing.
  RefereeArrange none;
  EXPECT_FALSE(m.ReadArrange(&none, 9001, 3, 4, 0));
  EXPECT_FALSE(m.ReadArrange(&none, 9001, 2, 4, 2));
  EXPECT_FALSE(m.ReadArrange(nullptr, 9001, 3, 4, 2));
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
}

// A photo marked isDel leaves the list in either case. One that has a row keeps it, flagged -1;
// one without an id gets no row at all.
TEST_F(RefereeRecords, DeletedPhotosKeepTheirRowsOnlyWhenStored) {
  RefereeArrange r;
  r.Group = 1;
  r.Bout = 1;
  r.Seat = 1;
  r.Images.AddTail(Photo("stored.jpg"));
  ASSERT_TRUE(m.updatArrange(&r));
  // Taken now, because the next write removes the photo from the list.
  const int storedId = r.Images.front()->id;
  r.Images.front()->isDel = true;
  RefereeImagPath* fresh = Photo("never.jpg");
  fresh->isDel = true;
  r.Images.AddTail(fresh);
  ASSERT_TRUE(m.updatArrange(&r));
  EXPECT_TRUE(r.Images.empty());
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM RefereeImag"), 1);
  EXPECT_EQ(Count(db, "SELECT isDel FROM RefereeImag WHERE id=?", {storedId}), -1);
  RefereeArrange back;
  ASSERT_TRUE(m.ReadArrange(&back, 1, 1, 1, 0));
  EXPECT_TRUE(back.Images.empty());

  // Photos need a stored row; a null list is refused.
  EXPECT_FALSE(m.SaveRefereeImagS(nullptr, static_cast<unsigned>(r.id)));
  CListEx<RefereeImagPath*> loose;
  loose.AddTail(Photo("orphan.jpg"));
  // Arrange id 0 means the record has no row yet, so the photo is not written and keeps id 0.
  EXPECT_FALSE(m.SaveRefereeImagS(&loose, 0));
  EXPECT_EQ(loose.front()->id, 0);
  EXPECT_TRUE(m.SaveRefereeImagS(&loose, static_cast<unsigned>(r.id)));
  EXPECT_GT(loose.front()->id, 0);
  // No record owns this list, so its photos are deleted by hand.
  for (RefereeImagPath* e : loose) delete e;
}

TEST_F(RefereeRecords, RecordWithoutRecognitionReadsFourEmptyTexts) {
  RefereeArrange r;
  r.Group = 1;
  r.Bout = 1;
  r.Seat = 2;
  ASSERT_TRUE(m.updatArrange(&r));
  // updatArrange adds a board row even when its texts are empty, so the row is removed to get a
  // record without one.
  ASSERT_TRUE(db.ExecuteSql("DELETE FROM ChessRecognition"));
  r.Recognition.sgf = "stale";
  // A missing row counts as success, but it must clear the old text; otherwise "stale" would pass
  // for stored data.
  EXPECT_TRUE(m.ReadChessRecognition(&r));
  EXPECT_TRUE(r.Recognition.sgf.empty());
  EXPECT_TRUE(r.Recognition.goCount.empty());
  r.Recognition.goCount = "和";
  // The row is gone, so this save has to insert a new one.
  EXPECT_TRUE(m.SaveChessRecognition(&r));
  RefereeArrange unsaved;
  EXPECT_FALSE(m.SaveChessRecognition(&unsaved));
  EXPECT_EQ(Query(db, "SELECT goCount FROM ChessRecognition WHERE ArrangeId=?", {r.id}).AsString(), "和");
}

// An id cut to 16 bits would turn 70000 into 4464, and the update would miss its row.
TEST_F(RefereeRecords, LargeIdsAreReadAndUpdatedWhole) {
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO arrange([id],[Group],[Bout],[Seat],[Seat1],[result],[tel]) "
                            "VALUES (70000,5,2,1,0,1,'old')"));
  RefereeArrange r;
  ASSERT_TRUE(m.ReadArrange(&r, 5, 2, 1, 0));
  EXPECT_EQ(r.id, 70000);
  r.tel = "new";
  ASSERT_TRUE(m.updatArrange(&r));
  EXPECT_EQ(Query(db, "SELECT tel FROM arrange WHERE id=70000").AsString(), "new");
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM arrange"), 1);
}

TEST_F(RefereeRecords, AFailedWriteLeavesFileAndRecordAsTheyWere) {
  RefereeArrange r;
  r.Group = 1;
  r.Bout = 1;
  r.Seat = 3;
  r.Images.AddTail(Photo("a.jpg"));
  // The row and the photo go in; the board is refused.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER no_board BEFORE INSERT ON ChessRecognition BEGIN "
                            "SELECT RAISE(ABORT, 'refused'); END"));
  // Prepares the answer to a message the refused write may bring up.
  pf::test::Ui()->SetNextAnswer(1);
  EXPECT_FALSE(m.updatArrange(&r));
  // The ids given out during the write must be taken back, since they name rows that were undone.
  EXPECT_EQ(r.id, 0);
  EXPECT_EQ(r.Images.front()->id, 0);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM arrange"), 0);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM RefereeImag"), 0);
  EXPECT_FALSE(m.updatArrange(nullptr));
}

// An arrange table from before boards, scores, referees and exchanged sides
// were recorded, with its result as a byte.
TEST(RefereeUpgrade, OldArrangeTableGainsItsColumns) {
  // There is no fixture here, so messages left by earlier tests are cleared for the count further
  // down.
  pf::test::Ui()->Clear();
  CDateBise db;
  const std::string path = teamstest::NewPath("oldarrange");
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, me::fixture::Spec{}));
  ASSERT_TRUE(db.ExecuteSql("DROP TABLE arrange"));
  ASSERT_TRUE(db.ExecuteSql("Create TABLE arrange([id]  AUTOINCREMENT,[Group] INTEGER not null default 0,"
                            "[Bout] BYTE,[Seat] SMALLINT,[result] BYTE,primary key (id))"));
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO arrange([Group],[Bout],[Seat],[result]) VALUES (8,1,2,3),(8,1,3,6)"));
  // Declared after db, so it is destroyed before the file object it points to.
  CMainDataSever m;
  m.SetDateBise(&db);

  RefereeArrange r;
  // The test adds no columns itself; they have to appear through SetDateBise or this first read.
  ASSERT_TRUE(m.ReadArrange(&r, 8, 1, 3, 0));  // an old row is the table's record
  EXPECT_EQ(r.result, REFEREE_BOTH_FORFEIT);
  EXPECT_EQ(r.Seat, 3);
  DbRecordset rs;
  ASSERT_TRUE(db.ExctSql("SELECT * FROM arrange", rs));
  for (const char* col : {"exchange", "chess_id", "device_id", "Seat1", "p1", "p2", "Referee", "tel", "update"})
    EXPECT_GE(rs.FindField(col), 0) << col;
  EXPECT_EQ(rs.GetFieldType("result"), 2);  // now a small integer
  rs.Close();
  // Both old rows must survive the change of the table.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM arrange"), 2);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();

  // A board of a team match is found by all four keys.
  r.Seat1 = 2;
  // With id 0 the write inserts a new row; the old id would overwrite the record of table 3.
  r.id = 0;
  r.Seat = 5;
  r.Referee = "乙";
  ASSERT_TRUE(m.updatArrange(&r));
  RefereeArrange board;
  ASSERT_TRUE(m.ReadArrange(&board, 8, 1, 5, 2));
  EXPECT_EQ(board.Referee, "乙");
  // Table 5 has a row for board 2 only, and that must not answer for board 1.
  EXPECT_FALSE(m.ReadArrange(&board, 8, 1, 5, 1));
}

}  // namespace
