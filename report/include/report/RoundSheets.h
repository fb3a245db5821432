#pragma once
// The event objects of the sheets of one round: the pairing sheet (one row
// per table, per board of a team match, per game of a two-game pairing or per
// deal of a card round), the game score cards (one per table, board or deal)
// and the table sheet of a whole round-robin, team-match or Howell schedule.
// Each object is filled by its builder in CReportBoutDlg, connected for one
// build and released before the next; it only reads the competition data.
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "matchedit/player.h"
#include "matchedit/teams.h"
#include "report/ReportEvent.h"
#include "report/export.h"

class CMainDataSever;
struct fGroup;

namespace rp {

// One side of a table: the entrant, its record of the round, its points
// before the round and its colour count (first moves minus second moves up
// to and including the round).
struct SeatSide {
  player* who = nullptr;
  Rival* rec = nullptr;
  float points = 0;
  int colour = 0;
};
struct SeatPair {
  SeatSide first, second;
  bool Empty() const { return !first.who && !second.who; }
};

// The tables of a range of rounds, found with one walk over the entrants and
// their round records. Side 0 is the first side, any other the second; when
// two entrants claim the same side the later one in list order stays.
class RP_API RoundSeating {
 public:
  void Build(player* head, int fromRound, int toRound);
  // The table `t` (from 1) of round `r`; null when nobody sits there.
  const SeatPair* At(int r, int t) const;

 private:
  int from_ = 1;
  std::vector<std::vector<SeatPair>> rounds_;
};

// The handicap remark between two entrants' level values: empty when the
// first is the higher, "猜先" when equal, "让先" one apart, else "让%d子"
// with the difference, capped by `maxRzs` when that is above 0.
RP_API std::string HandicapText(int firstMark, int secondMark, int maxRzs);
// The result words of a pair of result codes (both sides present); empty for
// a pair without words.
RP_API std::string PairResultWords(int first, int second);
// The result words of a table with only its first side.
RP_API std::string ByeResultWords(int first);
// The shortest decimal form of a score ("%g").
RP_API std::string ScoreText(double v);

}  // namespace rp

// The pairing sheet of one round (also the table sheet of team groups printed
// with their members).
class RP_API CReportEventBoutDzb : public CGridppReportEventImpl {
 public:
  ~CReportEventBoutDzb() override;

  player* m_pPlayHead = nullptr;    // the entrants at the tables
  player* m_pMemberHead = nullptr;  // the other list
  int m_nResultShow = 0;
  int m_nNumberShow = 0;
  int m_nMaxRzs = 0;
  int m_nBout = 0;
  short m_nTeamType = 0;
  short m_nBoards = 0;
  unsigned char m_bPersonalScore = 0;
  short m_bBilingual = 0;
  unsigned char m_nXhIco = 0;
  CMainDataSever* m_pDataSever = nullptr;
  int m_bTroop = 0, m_bSex = 0, m_bIDNumber = 0, m_bLeveli = 0;
  int m_bOrderRule = 0;
  int m_bTbdz = 0, m_bRemark = 0, m_bNumber = 0, m_bReferee = 0;
  unsigned char m_nSignture = 0;
  // Referee of each table (and board) of the round during a record pass;
  // owned.
  std::list<RefereeArrange*> m_Arranges;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override { ExportBeginShared(option); }
  void OnExportEnd(rpt::ExportOption&) override;

  // Reads the referee arrangement of every table (board) of the round.
  bool LoadArranges();
  RefereeArrange* FindArrange(int table, int board) const;
  void FreeArranges();

  // The fields bound by the initialisation (names of string 215 by index).
  static constexpr int kFields = 22;
  rpt::Ref<rpt::Field> m_F[kFields];
  rpt::Ref<rpt::Field> m_pNative, m_pNativeDs, m_pReferee, m_pScore, m_pScoreDs, m_pClub, m_pClubH, m_pPkPf,
      m_pBureau;

 private:
  bool TwoGame() const;
  bool MemberRows() const { return m_nTeamType > 0 && m_bTbdz; }
  void WriteSide(int half, const rp::SeatSide& s);
  void WriteTableRow(int t, const rp::SeatPair& pair);
  void WriteMemberRows(int t, const rp::SeatPair& pair);
  void WriteTwoGameRows(int t, const rp::SeatPair& pair);
  void WriteDealRows(diskplaer* a, diskplaer* b, int t, const rp::SeatPair& pair);
  std::string Sex(const player* p) const;
  std::vector<std::string> sexes_, balance_, results_, handicap_;
};

// The game score cards of one round.
class RP_API CReportEventBoutDzbCard : public CGridppReportEventImpl {
 public:
  player* m_pPlayHead = nullptr;
  player* m_pMemberHead = nullptr;
  fGroup* m_pGroup = nullptr;
  int m_nBout = 0;
  short m_nTeamType = 0;
  unsigned char m_nXhIco = 0;
  int m_nMaxRzs = 0;
  short m_nBoards = 0;
  int m_nPlatformGroupId = 0;
  int m_nPlatformEventId = 0;
  CMainDataSever* m_pDataSever = nullptr;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override { ExportBeginShared(option); }

  // The referee-client link of a table.
  std::string RefereeLink(int table) const;

  static constexpr int kFields = 15;
  rpt::Ref<rpt::Field> m_F[kFields];
  rpt::Ref<rpt::Field> m_pSerial, m_pPkPf, m_pHttp;
};

// The table sheet of round-robin, team-match and Howell groups, one row per
// table of every round.
class RP_API CReportEventBoutDzbXh : public CGridppReportEventImpl {
 public:
  player* m_pPlayHead = nullptr;
  player* m_pMemberHead = nullptr;
  short m_nTeamType = 0;
  int m_nResultShow = 0;
  int m_nNumberShow = 0;
  int m_nRounds = 0;
  unsigned char m_nXhIco = 0;
  int m_bTroop = 0, m_bSex = 0, m_bLeveli = 0, m_bRemark = 0;
  int m_bIDNumber = 0, m_bNumber = 0, m_bReferee = 0;
  int m_bTeamRows = 0;
  int m_nMaxRzs = 0;
  unsigned char m_nSignture = 0;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override { ExportBeginShared(option); }
  void OnExportEnd(rpt::ExportOption&) override;

  static constexpr int kFields = 20;
  rpt::Ref<rpt::Field> m_N[kFields];
  rpt::Ref<rpt::Field> m_pNative, m_pNativeDs, m_pReferee;
};
