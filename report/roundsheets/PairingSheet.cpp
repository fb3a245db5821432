// The pairing sheet of one round: its columns are built at run time from the
// group's kind and the dialog's options; its records are one row per table,
// per board of a team match, per game of a two-game pairing or per deal.
#include <algorithm>
#include <cmath>

#include "datastore/DateBise.h"
#include "datastore/Recordset.h"
#include "matchedit/MainDataSever.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "report/RoundSheets.h"
#include "report/helpers.h"
#include "sheet_util.h"

namespace {

constexpr int kStrSitOut = 70360;  // "轮空"

// Indexes of the field-name list (string 215).
enum {
  // The second half repeats the order of the first, so kOName - kName (10 - 1 = 9) turns a
  // first-half index into its counterpart: kSex 2 becomes kOSex 11, kBalance 8 becomes kOBalance
  // 17. A value inserted into one half must be inserted into the other as well. kPersonal and
  // kOPersonal are neighbours instead and differ by 1.
  kTable, kName, kSex, kId, kNumber, kTeam, kLevel, kPoints, kBalance, kResult,
  kOName, kOSex, kOId, kONumber, kOTeam, kOLevel, kOPoints, kOBalance, kRemark,
  kPersonal, kOPersonal, kClub
};

// Null when there is no data server, no system parameters or no current group; callers have to
// test the result.
fGroup* GroupOf(const CMainDataSever* dm) {
  return dm && dm->pSysParameter ? dm->pSysParameter->pCurGroup : nullptr;
}

}  // namespace

CReportEventBoutDzb::~CReportEventBoutDzb() { FreeArranges(); }

// Both the column layout and the record pass ask this, so the game column and the two rows per
// table appear together. The group must be of pairing type 0 or 1, have ToopType 0 and a
// Multibureau above 0.
bool CReportEventBoutDzb::TwoGame() const {
  const fGroup* g = GroupOf(m_pDataSever);
  return g && (g->BpType == 0 || g->BpType == 1) && g->ToopType == 0 && g->Match.Multibureau > 0;
}

void CReportEventBoutDzb::OnReportInitialize() {
  rpt::Ref<rpt::DetailGrid> grid = m_pReport->GetDetailGrid();
  grid->setting = 7;
  grid->titleSection.setting = 2;
  rpt::Recordset& rs = *grid->GetRecordset();
  const fGroup* g = GroupOf(m_pDataSever);
  const int bpType = g ? g->BpType : 0;

  const std::vector<std::string> F = sheet::List(215, ';');
  // The bilingual option changes the headings alone; field names still come from string 215, so
  // the data binding stays the same in both languages.
  const std::vector<std::string> T = sheet::List(m_bBilingual ? 62559 : 216, ';');
  const std::vector<std::string> S = sheet::List(217, ';');
  const std::vector<std::string> R = sheet::List(63, ',');
  auto f = [&F](int i) { return sheet::At(F, static_cast<size_t>(i)); };
  auto t = [&T](int i) { return sheet::At(T, static_cast<size_t>(i)); };
  auto r = [&R](int i) { return sheet::At(R, static_cast<size_t>(i)); };

  // Binds indexes 0 to kRemark. The personal score fields are bound further down when their option
  // is on, and kClub serves here as heading text, not as a bound field.
  for (int i = 0; i <= kRemark; ++i) m_F[i] = rs.FieldByName(f(i));
  m_pNative = sheet::FieldOrAdd(rs, "Native", rpt::kText);
  m_pNativeDs = sheet::FieldOrAdd(rs, "Native_ds", rpt::kText);
  if (m_bReferee) m_pReferee = sheet::FieldOrAdd(rs, "sReferee", rpt::kText);

  const int TT = m_nTeamType, XH = m_nXhIco;
  const bool two = TwoGame();
  if (TT > 0) {
    m_pScore = rs.FieldByName(sheet::At(S, 0));
    m_pScoreDs = rs.FieldByName(sheet::At(S, 1));
    m_pScore->SetFormat("0.##");
    m_pScoreDs->SetFormat("0.##");
    // Created for team sheets even when the club column is off, because the row writers fill the
    // club fields without testing m_bTroop.
    m_pClub = sheet::FieldOrAdd(rs, "Club", rpt::kText);
    m_pClubH = sheet::FieldOrAdd(rs, "Club_H", rpt::kText);
    if (m_bPersonalScore) {
      m_F[kPersonal] = rs.FieldByName(f(kPersonal));
      m_F[kOPersonal] = rs.FieldByName(f(kOPersonal));
      m_F[kPersonal]->SetFormat("0.##");
      m_F[kOPersonal]->SetFormat("0.##");
    }
    if (bpType == 6) m_pPkPf = sheet::FieldOrAdd(rs, "PK_Pf", rpt::kText);
  } else if (two) {
    m_pBureau = sheet::FieldOrAdd(rs, "Bureau", rpt::kText);
    m_pScore = sheet::FieldOrAdd(rs, sheet::At(S, 0), rpt::kNumber);
    m_pScoreDs = sheet::FieldOrAdd(rs, sheet::At(S, 1), rpt::kNumber);
    m_pScore->SetFormat("0.##");
    m_pScoreDs->SetFormat("0.##");
  }

  // True when the two halves stand under side headings. The same flag is passed to the columns of
  // both halves, so headings and columns stay in step.
  const bool side = (TT == 0 && XH < 3) || TT == 2;
  const bool member = MemberRows();
  const bool person = TT <= 0 || m_bTbdz;
  const bool roundGroup = member || two;
  // Number columns take half the width when each member row also carries two signature columns.
  const double nw = (m_nSignture == 2 && member) ? 0.5 : 1.0;
  const bool numOuter = m_bNumber && m_nNumberShow == 0;
  const bool numInner = m_bNumber && m_nNumberShow == 1;

  sheet::Columns c{*grid, nullptr};
  // Columns are added from left to right, and the second half mirrors the first around the result.
  // An individual sheet with outer numbers and teams runs table, number, team, name, points,
  // result, points, name, team, number. An option added to one half needs its mirrored place in
  // the other.
  c.Add(f(kTable), TT == 2 ? f(kTable) : t(0), f(kTable), 1.0, false);
  if (two) {
    // Both game rows carry the same table number, so the table cell is merged over them.
    c.Merge(f(kTable), f(kTable));
    c.Add("Bureau", pf::LoadStr(64993), "Bureau", 1.0, false);
  }
  if (side) {
    std::string heading;
    // Here XH is 0, 1 or 2, because side requires XH below 3 for individuals. The other branch is
    // reached with team type 2 only; its values 4 and 5 use the same two headings in swapped
    // order.
    if (TT == 0) heading = r(XH);
    else heading = XH == 4 ? r(5) : XH == 5 ? r(6) : r(7);
    c.Group(r(3), heading);
  }
  if (numOuter) c.Add(f(kNumber), t(1), f(kNumber), nw, side);
  if (TT == 0 && m_bTroop) c.Add(f(kTeam), t(2), f(kTeam), 2.7, side);
  if (TT > 0 && m_bTroop) {
    c.Add("Club", f(kClub), "Club", m_bTbdz ? 1.0 : 2.7, TT == 2);
    if (member) c.Merge("Club", "Club");
  }
  if (TT > 0) c.Add(f(kTeam), t(2), f(kTeam), 2.7, TT == 2);
  if (TT == 0) c.Add(f(kName), t(3), f(kName), 2.0, side);
  if (member) c.Add(f(kName), t(3), f(kName), 2.7, TT == 2);
  if (m_bSex && person) c.Add(f(kSex), t(4), f(kSex), 1.0, side);
  if (m_bIDNumber && person) c.Add(f(kId), t(5), f(kId), 2.0, side);
  if (m_bRemark && person) c.Add("Native", t(11), "Native", 2.0, side);
  if (m_bLeveli && person) c.Add(f(kLevel), t(6), f(kLevel), 1.77, side);
  if (numInner) c.Add(f(kNumber), t(1), f(kNumber), nw, side);
  // The points heading splits into the member's own score and the team's points. The second half
  // adds them in reverse order, which keeps the team's points nearest the result on both sides.
  if (member && m_bPersonalScore) {
    c.Group(t(7), t(7));
    c.Add(f(kPersonal), t(14), f(kPersonal), 1.0, true);
    c.Add(f(kPoints), t(15), f(kPoints), 1.0, true);
  } else {
    c.Add(f(kPoints), t(7), f(kPoints), 1.0, side);
  }
  // Kind 2 gives each half its own signature column, while kinds 1 and 3 add a single one at the
  // right end of the sheet, differing in heading.
  if (m_nSignture == 2) c.Add(t(8), t(8), t(8), 2.3, side);
  if (roundGroup) c.Group(t(17), t(17));
  if (member || (two && m_pScore)) c.Add(sheet::At(S, 0), t(16), sheet::At(S, 0), 1.0, true);
  if (bpType == 6) c.Add("PK_Pf", pf::LoadStr(64994), "PK_Pf", 1.0, true);
  c.Add(f(kResult), t(9), f(kResult), 1.4, roundGroup);
  if (member || (two && m_pScoreDs)) c.Add(sheet::At(S, 1), t(16), sheet::At(S, 1), 1.0, true);
  if (side) {
    if (TT == 0) c.Group(r(4), XH == 0 ? r(2) : r(0));
    else c.Group(r(3), XH == 4 ? r(6) : XH == 5 ? r(5) : r(8));
  }
  if (m_nSignture == 2) c.Add(t(10), t(8), t(10), 2.3, side);
  if (member && m_bPersonalScore) {
    c.Group(t(7), t(7));
    c.Add(f(kOPoints), t(15), f(kOPoints), 1.0, true);
    c.Add(f(kOPersonal), t(14), f(kOPersonal), 1.0, true);
  } else {
    c.Add(f(kOPoints), t(7), f(kOPoints), 1.0, side);
  }
  if (numInner) c.Add(f(kONumber), t(1), f(kONumber), nw, side);
  if (m_bLeveli && person) c.Add(f(kOLevel), t(6), f(kOLevel), 1.77, side);
  if (m_bRemark && person) c.Add("Native_ds", t(11), "Native_ds", 2.0, side);
  if (m_bIDNumber && person) c.Add(f(kOId), t(5), f(kOId), 2.0, side);
  if (m_bSex && person) c.Add(f(kOSex), t(4), f(kOSex), 1.0, side);
  if (TT == 0) c.Add(f(kOName), t(3), f(kOName), 2.0, side);
  if (member) c.Add(f(kOName), t(3), f(kOName), 2.7, TT == 2);
  if (TT == 0 && m_bTroop) c.Add(f(kOTeam), t(2), f(kOTeam), 2.7, side);
  if (TT > 0) c.Add(f(kOTeam), t(2), f(kOTeam), 2.7, TT == 2);
  if (TT > 0 && m_bTroop) {
    c.Add("Club_H", f(kClub), "Club_H", m_bTbdz ? 1.0 : 2.7, TT == 2);
    if (member) c.Merge("Club_H", "Club_H");
  }
  if (numOuter) c.Add(f(kONumber), t(1), f(kONumber), nw, side);
  if (m_bReferee) c.Add("sReferee", t(18), "sReferee", 2.3, false);
  if (m_bOrderRule && person) c.Add(f(kRemark), t(11), f(kRemark), 1.5, false);
  if (m_nSignture == 1) c.Add(t(8), t(12), t(8), 2.3, false);
  if (m_nSignture == 3) c.Add(t(8), t(13), t(8), 2.3, false);
}

// ---------------------------------------------------------------------------
// Referee arrangements

bool CReportEventBoutDzb::LoadArranges() {
  // Drops the rows of an earlier load first, since the list owns them. The result is false only
  // when the data server, its parameters or the group is missing; no tables, no database or a
  // failed query still return true, with whatever was loaded so far.
  FreeArranges();
  fGroup* g = GroupOf(m_pDataSever);
  if (!m_pDataSever || !m_pDataSever->pSysParameter || !g) return false;
  const int groupId = g->Match.event_group_id;
  int tables, boards;
  if (g->ToopType <= 0 || g->BpType == 5 || g->ToopType == 2) {
    // Rounds up so that an odd entrant still has a table: 9 players give (9 + 1) / 2 = 5. A boards
    // value of 0 means one referee per table, stored under Seat1 0.
    tables = (m_pDataSever->PlayerInSum + 1) / 2;
    boards = 0;
  } else {
    tables = (m_pDataSever->TroopInSum + 1) / 2;
    boards = g->iThs + 1;
  }
  if (tables <= 0 || !m_pDataSever->pDateBise) return true;
  // The first read brings table arrange up to date (created, columns added);
  // the round's rows then come with one query instead of one per table.
  auto* first = new RefereeArrange;
  if (m_pDataSever->ReadArrange(first, groupId, m_nBout, 1, boards > 0 ? 1 : 0)) m_Arranges.push_back(first);
  else delete first;
  CDateBise& db = *m_pDataSever->pDateBise;
  if (!db.FindFromName("arrange")) return true;
  DbRecordset rs;
  if (!db.ExctSql("SELECT [id],[Seat],IFNULL([Seat1],0) AS [Seat1],[Referee] FROM [arrange] "
                  "WHERE [Group]=? AND [Bout]=? AND [Seat] BETWEEN 1 AND ? ORDER BY [id]",
                  {groupId, m_nBout, tables}, rs))
    return true;
  for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
    const int seat = rs.GetInt("Seat", 0), seat1 = rs.GetInt("Seat1", 0);
    // Per-table sheets keep rows with Seat1 0, which includes a null Seat1 through IFNULL. Team
    // sheets keep boards 1 to boards: with 4 boards, rows for 0 and 5 are skipped.
    if (boards == 0 ? seat1 != 0 : (seat1 < 1 || seat1 > boards)) continue;
    // Rows arrive in ascending id, so among duplicates the lowest id wins.
    if (FindArrange(seat, seat1)) continue;  // the first row of a table counts
    auto* a = new RefereeArrange;
    a->id = rs.GetInt("id", 0);
    a->Group = groupId;
    a->Bout = m_nBout;
    a->Seat = seat;
    a->Seat1 = seat1;
    a->Referee = rs.GetString("Referee");
    m_Arranges.push_back(a);
  }
  return true;
}

// Board 0 asks for the whole table's referee. The returned row still belongs to m_Arranges and
// must not be used after FreeArranges.
RefereeArrange* CReportEventBoutDzb::FindArrange(int table, int board) const {
  for (RefereeArrange* a : m_Arranges)
    if (a->Seat == table && a->Seat1 == board) return a;
  return nullptr;
}

// Runs at the start of each load, at the end of the record pass and on destruction; clearing the
// list after the deletes makes repeated calls harmless.
void CReportEventBoutDzb::FreeArranges() {
  for (RefereeArrange* a : m_Arranges) delete a;
  m_Arranges.clear();
}

// ---------------------------------------------------------------------------
// Record pass

std::string CReportEventBoutDzb::Sex(const player* p) const {
  // Any non-zero sex takes the first word of string 201, zero the second. The list is loaded at
  // the start of OnReportFetchRecord, so this must not be called before it.
  return sheet::At(sexes_, p->sex != 0 ? 0 : 1);
}

void CReportEventBoutDzb::OnReportFetchRecord() {
  // Releases the referee rows however the record pass is left, including by an exception.
  struct Guard {
    CReportEventBoutDzb* e;
    ~Guard() { e->FreeArranges(); }
  } guard{this};
  sexes_ = sheet::List(201, ',');
  balance_ = sheet::List(212, ',');
  results_ = sheet::List(213, ',');
  handicap_ = sheet::List(214, ';');
  if (m_bReferee) LoadArranges();

  rp::RoundSeating seats;
  seats.Build(m_pPlayHead, m_nBout, m_nBout);
  const bool two = TwoGame();
  const bool member = MemberRows();
  const fGroup* g = GroupOf(m_pDataSever);
  // Table numbers start at 1 and the first number without a pair ends the sheet, so tables beyond
  // a gap would not be printed.
  for (int t = 1;; ++t) {
    const rp::SeatPair* pair = seats.At(m_nBout, t);
    if (!pair) break;
    if (two) {
      WriteTwoGameRows(t, *pair);
    } else if (member) {
      if (g && g->BpType == 6) {
        diskplaer* a = pair->first.who ? ChainPlayersBySeat(pair->first.who, m_nBout) : nullptr;
        diskplaer* b = pair->second.who ? ChainPlayersBySeat(pair->second.who, m_nBout) : nullptr;
        // Keeps the chain heads for release. WriteDealRows receives copies of the two pointers and
        // moves those along, so the heads here still point at the whole chains.
        struct Free {
          diskplaer *a, *b;
          ~Free() { FreeSeatChain(a), FreeSeatChain(b); }
        } free{a, b};
        WriteDealRows(a, b, t, *pair);
      } else {
        WriteMemberRows(t, *pair);
      }
    } else {
      WriteTableRow(t, *pair);
    }
  }
}

// The entrant's own columns of one half (0 first, 1 second) of a table row.
void CReportEventBoutDzb::WriteSide(int half, const rp::SeatSide& s) {
  // Callers make sure that the entrant exists; s.who is used without a test.
  const player* p = s.who;
  const int o = half == 0 ? 0 : kOName - kName;
  m_F[kName + o]->SetAsString(p->name);
  if (m_nTeamType == 0) m_F[kSex + o]->SetAsString(Sex(p));
  m_F[kId + o]->SetAsString(p->IDNumber);
  (half == 0 ? m_pNative : m_pNativeDs)->SetAsString(p->Native);
  // With team type 5 the number is a label such as "B3", the third member of team 2, looked up in
  // the team records of m_pMemberHead.
  if (m_nTeamType == 5) m_F[kNumber + o]->SetAsString(PlayerNumberLabel(m_pMemberHead, const_cast<player*>(p)));
  else m_F[kNumber + o]->SetAsInteger(p->number);
  if (m_nTeamType > 0) {
    // The entrant is itself a team here: its name fills the team column as well, and its troop is
    // the club it belongs to. For an individual, troop is the team.
    m_F[kTeam + o]->SetAsString(p->name);
    (half == 0 ? m_pClub : m_pClubH)->SetAsString(p->troop);
  } else {
    m_F[kTeam + o]->SetAsString(p->troop);
  }
  m_F[kLevel + o]->SetAsString(p->RRating);
  m_F[kPoints + o]->SetAsFloat(s.points);
  m_F[kBalance + o]->SetAsString(sheet::At(balance_, s.colour > 0 ? 0 : s.colour < 0 ? 1 : 2));
}

void CReportEventBoutDzb::WriteTableRow(int t, const rp::SeatPair& pair) {
  rpt::Recordset& rs = *m_pReport->GetDetailGrid()->GetRecordset();
  rs.Append();
  m_F[kTable]->SetAsString(std::to_string(t));
  if (m_bReferee)
    if (RefereeArrange* a = FindArrange(t, 0)) m_pReferee->SetAsString(a->Referee);
  if (pair.first.who) WriteSide(0, pair.first);
  // A missing second side puts string 64995 in the opponent's name column and leaves the rest of
  // that half empty.
  if (pair.second.who) WriteSide(1, pair.second);
  else m_F[kOName]->SetAsString(pf::LoadStr(64995));

  const Rival* a = pair.first.who ? pair.first.rec : nullptr;
  const Rival* b = pair.second.who ? pair.second.rec : nullptr;
  if (m_nResultShow == 0) {
    std::string words;
    // Two records give the words for a pair, a lone first record those for a bye. With neither,
    // the result cell is left unwritten.
    if (a && b) words = rp::PairResultWords(a->result, b->result);
    else if (a) words = rp::ByeResultWords(a->result);
    if (!words.empty()) m_F[kResult]->SetAsString(words);
  } else {
    m_F[kResult]->SetAsString(sheet::ResultScores(a, b, true));
  }
  if (pair.first.who && pair.second.who) {
    // The smaller mark is passed first whichever side holds it: marks 5 and 3 give the same call
    // as 3 and 5. A remark needs both entrants.
    const int ma = sheet::MarkOf(pair.first.who), mb = sheet::MarkOf(pair.second.who);
    // Either side may give the handicap: the lower level gets it.
    const std::string h = ma <= mb ? rp::HandicapText(ma, mb, m_nMaxRzs) : rp::HandicapText(mb, ma, m_nMaxRzs);
    if (!h.empty()) m_F[kRemark]->SetAsString(h);
  }
  rs.Post();
}

void CReportEventBoutDzb::WriteMemberRows(int t, const rp::SeatPair& pair) {
  diskplaer* ca = pair.first.who ? ChainPlayersBySeat(pair.first.who, m_nBout) : nullptr;
  diskplaer* cb = pair.second.who ? ChainPlayersBySeat(pair.second.who, m_nBout) : nullptr;
  struct Free {
    diskplaer *a, *b;
    ~Free() { FreeSeatChain(a), FreeSeatChain(b); }
  } free{ca, cb};
  rpt::Recordset& rs = *m_pReport->GetDetailGrid()->GetRecordset();
  diskplaer* a = ca;
  diskplaer* b = cb;
  // The two chains may differ in length. With 4 members against 5 and m_nBoards at 5, the fifth
  // row has only its second half filled; with m_nBoards at 4 it is not printed.
  for (int k = 0; (a || b) && k < m_nBoards; ++k) {
    rs.Append();
    // Team type 2 shows the bare table number, other types the table and board: the second board
    // of table 3 is "3-2".
    m_F[kTable]->SetAsString(m_nTeamType == 2 ? std::to_string(t) : pf::Format("%d-%d", t, k + 1));
    if (m_bReferee)
      if (RefereeArrange* ar = FindArrange(t, k + 1)) m_pReferee->SetAsString(ar->Referee);
    if (m_nResultShow == 0 && a && a->pRival) {
      std::string words;
      // An opponent who is present but has no record of the round gives no words; bye words are
      // for a member with nobody opposite.
      if (b && b->pRival) words = rp::PairResultWords(a->pRival->result, b->pRival->result);
      else if (!b) words = rp::ByeResultWords(a->pRival->result);
      if (!words.empty()) m_F[kResult]->SetAsString(words);
    }
    // Both calls of half build this text together: the first writes the left part with the colon,
    // the second appends the right part. Scores 2 and 0 become "2:0", and result 6 on both sides
    // becomes "-:-". The first half must therefore be written before the second.
    std::string score;
    auto half = [&](diskplaer* m, const rp::SeatSide& team, int h) {
      const int o = h == 0 ? 0 : kOName - kName;
      const player* p = m->pPlayer;
      // Number, points and club come from the team, while sex, ID number, level and name come from
      // the member.
      m_F[kNumber + o]->SetAsInteger(team.who->number);
      m_F[kSex + o]->SetAsString(Sex(p));
      m_F[kPoints + o]->SetAsFloat(team.points);
      m_F[kTeam + o]->SetAsString(p->troop);
      (h == 0 ? m_pClub : m_pClubH)->SetAsString(team.who->troop);
      m_F[kId + o]->SetAsString(p->IDNumber);
      (h == 0 ? m_pNative : m_pNativeDs)->SetAsString(p->Native);
      m_F[kLevel + o]->SetAsString(p->RRating);
      // The team score stays blank until the team has a result, so an undecided match does not
      // show 0.
      if (team.rec && team.rec->result != 0) (h == 0 ? m_pScore : m_pScoreDs)->SetAsFloat(team.rec->score);
      const Rival* r = m->pRival;
      if (r) {
        if (m_bPersonalScore && m_F[kPersonal + (h == 0 ? 0 : 1)])
          m_F[kPersonal + (h == 0 ? 0 : 1)]->SetAsFloat(r->integral);
        if (h == 0) {
          if (r->result == 6) score = "-:";
          else if (r->result != 0) score = rp::ScoreText(r->score) + ":";
        } else {
          if (r->result == 6) score += "-";
          else if (r->result != 0) score += rp::ScoreText(r->score);
        }
        // The star marks a member whose record has order 0, and appears only while m_nXhIco is
        // below 3.
        const bool star = m_nXhIco < 3 && r->order == 0;
        m_F[kName + o]->SetAsString((star ? "*" : "") + p->name);
      } else {
        m_F[kName + o]->SetAsString(p->name);
      }
    };
    if (a) half(a, pair.first, 0);
    if (b) half(b, pair.second, 1);
    if (m_nResultShow != 0) m_F[kResult]->SetAsString(score);
    rs.Post();
    if (a) a = a->next;
    if (b) b = b->next;
  }
}

void CReportEventBoutDzb::WriteTwoGameRows(int t, const rp::SeatPair& pair) {
  Rival* recs[2] = {pair.first.who ? pair.first.rec : nullptr, pair.second.who ? pair.second.rec : nullptr};
  // The stored games are read afresh when a file is open; otherwise the
  // games in memory are used as they are.
  if (m_pDataSever && m_pDataSever->pDateBise && m_pDataSever->pDateBise->pConn)
    for (Rival* r : recs)
      if (r) m_pDataSever->LoadRivalScore(r, 2);
  // Finds the g-th stored game, counting from 1; null when there is no record or fewer games are
  // stored.
  auto game = [](const Rival* r, int g) -> const RivalScore* {
    if (!r) return nullptr;
    int i = 0;
    for (const RivalScore* s : r->Games)
      if (++i == g) return s;
    return nullptr;
  };
  rpt::Recordset& rs = *m_pReport->GetDetailGrid()->GetRecordset();
  for (int g = 1; g <= 2; ++g) {
    rs.Append();
    // The sides change places for the second game: A against B is printed with A on the left in
    // row 1 and B on the left in row 2. Names, scores and results follow h1 and h2, not the order
    // of the pair.
    const rp::SeatSide& h1 = g == 1 ? pair.first : pair.second;
    const rp::SeatSide& h2 = g == 1 ? pair.second : pair.first;
    const RivalScore* gA = h1.who ? game(h1.rec, g) : nullptr;
    const RivalScore* gB = h2.who ? game(h2.rec, g) : nullptr;
    m_F[kTable]->SetAsString(std::to_string(t));
    m_pBureau->SetAsString(std::to_string(g));
    for (int h = 0; h < 2; ++h) {
      const rp::SeatSide& s = h == 0 ? h1 : h2;
      const int o = h == 0 ? 0 : kOName - kName;
      if (!s.who) {
        m_F[kName + o]->SetAsString(pf::LoadStr(64995));
        continue;
      }
      const player* p = s.who;
      m_F[kName + o]->SetAsString(p->name);
      m_F[kSex + o]->SetAsString(Sex(p));
      m_F[kId + o]->SetAsString(p->IDNumber);
      (h == 0 ? m_pNative : m_pNativeDs)->SetAsString(p->Native);
      m_F[kNumber + o]->SetAsInteger(p->number);
      m_F[kTeam + o]->SetAsString(p->troop);
      m_F[kLevel + o]->SetAsString(p->RRating);
      if (s.rec) {
        m_F[kPoints + o]->SetAsFloat(s.rec->integral);
        (h == 0 ? m_pScore : m_pScoreDs)->SetAsFloat(s.rec->score);
      }
    }
    if (m_nResultShow == 0) {
      std::string words;
      if (gA && gB) {
        words = rp::PairResultWords(gA->result, gB->result);
      } else if (gA) {
        words = rp::ByeResultWords(gA->result);
      } else if (gB) {
        // Used when only the right-hand side has a stored game; its result is the index, so 1
        // gives "- +". The list ends at 4, and higher results leave the cell empty.
        static const char* const kSecondOnly[] = {":", "- +", "- -", "- =", "- -"};
        if (gB->result <= 4) words = kSecondOnly[gB->result];
      }
      if (!words.empty()) m_F[kResult]->SetAsString(words);
    } else {
      // Starting from the bare colon keeps the separator when the left side has no game or no
      // result yet; the right part is then appended to it.
      std::string s = ":";
      if (h1.who && h1.rec && gA) {
        if (gA->result == 6) s = "-:";
        else if (gA->result != 0) s = rp::ScoreText(gA->score) + ":";
      }
      if (h2.who && h2.rec && gB) {
        if (gB->result == 6) s += "-";
        else if (gB->result != 0) s += rp::ScoreText(gB->score);
      }
      m_F[kResult]->SetAsString(s);
    }
    rs.Post();
  }
}

void CReportEventBoutDzb::WriteDealRows(diskplaer* a, diskplaer* b, int t, const rp::SeatPair& pair) {
  const fGroup* g = GroupOf(m_pDataSever);
  // A match has pkScore + 1 deals. With pkScore 7, D is 8 and H is 4, the row after which the next
  // member takes over.
  const int D = (g ? g->Match.pkScore : 0) + 1;
  const int H = D / 2;
  // A table without a first side takes its deal set from the second side.
  const Rival* setRec = pair.first.who ? pair.first.rec : pair.second.rec;
  // Each deal set covers D consecutive levels and warning holds the set number, counted from 1.
  // With D at 8, set 3 starts at (3 - 1) * 8 + 1 = 17 and its rows run to 24. Without a record,
  // set 1 is assumed.
  int level = ((setRec ? setRec->warning : 1) - 1) * D + 1;
  Rival* recA = pair.first.who ? pair.first.rec : nullptr;
  Rival* recB = pair.second.who ? pair.second.rec : nullptr;
  if (m_pDataSever && m_pDataSever->pDateBise && m_pDataSever->pDateBise->pConn) {
    if (recA) m_pDataSever->LoadRivalScore(recA, static_cast<unsigned short>(D));
    if (recB) m_pDataSever->LoadRivalScore(recB, static_cast<unsigned short>(D));
  }
  // Gathers the games into a list that can be indexed by row. It has to run after the loading
  // above, so that the pointers refer to the games just read.
  auto games = [](Rival* r) {
    std::vector<const RivalScore*> v;
    if (r)
      for (const RivalScore* s : r->Games) v.push_back(s);
    return v;
  };
  const std::vector<const RivalScore*> gAs = games(recA), gBs = games(recB);
  // A pair alone at its table with no deal stored sits the round out: one
  // line per member saying so, without the levels it does not play.
  const bool sitOut = (recA == nullptr) != (recB == nullptr) && gAs.empty() && gBs.empty();
  int rows = D;
  if (sitOut) {
    rows = 0;
    // Counts the members of the one pair present, and prints at least one row even when its chain
    // is empty.
    for (diskplaer* m = a ? a : b; m; m = m->next) ++rows;
    rows = std::max(rows, 1);
  }
  rpt::Recordset& rs = *m_pReport->GetDetailGrid()->GetRecordset();
  int ia = 1, ib = 1;
  for (int j = 0; j < rows; ++j) {
    rs.Append();
    m_F[kTable]->SetAsString(std::to_string(t));
    if (!sitOut) m_pPkPf->SetAsString(m_pDataSever ? m_pDataSever->Pk_pjToChr(level) : std::string());
    ++level;
    for (int h = 0; h < 2; ++h) {
      // References to the parameters, so that moving on to the next member lasts from row to row.
      diskplaer*& m = h == 0 ? a : b;
      int& i = h == 0 ? ia : ib;
      if (!m) continue;
      const rp::SeatSide& team = h == 0 ? pair.first : pair.second;
      const int o = h == 0 ? 0 : kOName - kName;
      const player* p = m->pPlayer;
      m_F[kNumber + o]->SetAsInteger(team.who->number);
      m_F[kSex + o]->SetAsString(Sex(p));
      if (team.rec) m_F[kPoints + o]->SetAsFloat(team.rec->integral);
      m_F[kTeam + o]->SetAsString(p->troop);
      (h == 0 ? m_pClub : m_pClubH)->SetAsString(team.who->troop);
      m_F[kId + o]->SetAsString(p->IDNumber);
      (h == 0 ? m_pNative : m_pNativeDs)->SetAsString(p->Native);
      m_F[kLevel + o]->SetAsString(p->RRating);
      m_F[kName + o]->SetAsString(p->name);
      if (team.rec) (h == 0 ? m_pScore : m_pScoreDs)->SetAsFloat(team.rec->score);
      // i equals H once, so a side changes member a single time: with D at 8 the first member has
      // rows 1 to 4 and the second rows 5 to 8; with D at 7 the split is 3 and 4. When sitting
      // out, each row takes the next member. A chain that runs out leaves its half blank.
      if (i == H || sitOut) m = m->next;
      ++i;
    }
    if (sitOut) {
      m_F[kResult]->SetAsString(pf::LoadStr(kStrSitOut));
      rs.Post();
      continue;
    }
    // Row j shows the game at position j of each side; a side with fewer stored games counts as
    // having none.
    const RivalScore* gA = static_cast<size_t>(j) < gAs.size() ? gAs[static_cast<size_t>(j)] : nullptr;
    const RivalScore* gB = static_cast<size_t>(j) < gBs.size() ? gBs[static_cast<size_t>(j)] : nullptr;
    std::string res = ":";
    // A deal shows a score only for the side whose result is 1: a first side winning 3 gives
    // "3:0", a second side "0:3". Other results leave the bare colon.
    if (gA && gA->result == 1) res = rp::ScoreText(gA->score) + ":0";
    if (gB && gB->result == 1) res = "0:" + rp::ScoreText(gB->score);
    m_F[kResult]->SetAsString(res);
    rs.Post();
  }
}

void CReportEventBoutDzb::OnExportEnd(rpt::ExportOption&) {
  if (!m_pReport) return;
  // Both sections are made visible whatever their state before; a template that lacks one of them
  // is passed over.
  for (const char* name : {"ReportHeader1", "ReportFooter1"})
    if (rpt::Ref<rpt::Section> s = m_pReport->SectionByName(name)) s->SetVisible(true);
}
