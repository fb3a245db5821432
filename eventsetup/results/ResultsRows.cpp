// Grid rows of results entry and everything computed from them.
#include "eventsetup/ResultsRows.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "matchedit/MainDataSever.h"
#include "matchedit/RoundResults.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "matchedit/teams.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace {

// Win, loss, draw and the forfeits as the result buttons name them.
constexpr int kStrResultWords = 70939;

std::vector<std::string> Parts(int id, char sep) {
  std::vector<std::string> out;
  SplitString(out, pf::LoadStr(id), sep);
  return out;
}

// Yields an empty string past the last entry, so a shorter text blanks a caption instead of
// reading out of range.
std::string Part(int id, char sep, size_t i) {
  const auto parts = Parts(id, sep);
  return i < parts.size() ? parts[i] : std::string();
}

// A string-table text with one "%d" or "%s" filled in.
std::string FillInt(int id, int v) { return pf::Format(pf::LoadStr(id).c_str(), v); }

Rival* Cur(const player* p) { return p ? p->CurRival : nullptr; }

// Tells three cases apart for PairCode: -1 for no player, 0 for a player without a round record,
// otherwise the stored result. PairCode relies on the negative value to recognise an empty side.
int ResultOf(const player* p) {
  if (!p) return -1;
  const Rival* r = p->CurRival;
  return r ? r->result : 0;
}

float ScoreOf(const player* p) {
  const Rival* r = Cur(p);
  return r ? r->score : 0.0f;
}

// The n-th game of a round record in list order, or null.
RivalScore* NthGame(Rival* r, size_t n) {
  if (!r) return nullptr;
  size_t i = 0;
  for (RivalScore* g : r->Games)
    if (i++ == n) return g;
  return nullptr;
}

// Falls back to the last grade when no Ordinal equals the difference, so a list sorted upwards is
// open-ended: with ordinals 0 to 3, a difference of 5 takes the grade of 3. An empty list gives
// null, which the caller must test.
const stuctPk_Score* GradeFor(const stuctPk_Score* head, int diff) {
  const stuctPk_Score* last = nullptr;
  for (const stuctPk_Score* g = head; g; g = g->next) {
    if (g->Ordinal == diff) return g;
    last = g;
  }
  return last;
}

std::string NoBlanks(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

}  // namespace

// Keeps the pointers without taking over what they point to. The group must not be null, because
// the kind tests read it, and group and players must outlive this object, since the destructor
// still goes through them. There are no rows until AddData runs.
ResultsInputRows::ResultsInputRows(player* first, player* second, fGroup* group, int displayMode,
                                   CMainDataSever* dm, CListEx<RefereeArrange*>* referees)
    : first_(first), second_(second), group_(group), displayMode_(displayMode), dm_(dm),
      referees_(referees) {}

ResultsInputRows::~ResultsInputRows() { FreeGames(); }

bool ResultsInputRows::IsCard() const { return group_->ToopType == 2; }
// ToopType 2 is the card kind, and the other values from 1 up are team play. BpType 5 is a kind of
// its own and is kept out here, so it gets plain one-row tables.
bool ResultsInputRows::IsTeam() const {
  return group_->ToopType >= 1 && group_->ToopType != 2 && group_->BpType != 5;
}
bool ResultsInputRows::IsMovementTeam() const { return group_->BpType == 5; }
bool ResultsInputRows::IsMulti() const {
  return !IsCard() && !IsTeam() && (group_->BpType == 0 || group_->BpType == 1) &&
         group_->Match.Multibureau > 0;
}
bool ResultsInputRows::IsKnockout() const { return group_->BpType == 3 || group_->BpType == 4; }

// A team match row has parent 0, while its boards carry the index of the match row plus one. A
// board with parent 4 therefore belongs to rows_[3].
bool ResultsInputRows::IsTeamMatchRow(int row) const {
  return IsTeam() && row >= 0 && row < int(rows_.size()) && rows_[row].parent == 0;
}

// ---------------------------------------------------------------------------
// Rows

void ResultsInputRows::AddData() {
  // Must come before the clear, because FreeGames finds the loaded game records through the rows.
  FreeGames();
  rows_.clear();
  // Every table that seats an entrant gets its rows, also after a table
  // number that nobody holds.
  std::map<int, std::pair<player*, player*>> tables;
  for (player* p = first_; p; p = p->next) {
    const Rival* r = p->CurRival;
    if (!r || r->Seat <= 0) continue;
    auto& t = tables[r->Seat];
    player*& slot = r->order == 0 ? t.first : t.second;
    // The first player found in list order keeps the side; a later one with the same seat and side
    // gets no row.
    if (!slot) slot = p;
  }
  rows_.reserve(tables.size() * (IsTeam() ? size_t(std::max<short>(group_->iThs, 0)) + 1
                                          : IsMulti() ? 2 : 1));
  // The map is sorted by table number, so the rows come out in ascending table order whatever the
  // order of the player list.
  for (auto& [table, sides] : tables) AddTableRows(table, sides.first, sides.second);
}

// Scores 2 and 0 give "2:0". Without a first side the separator stands alone before the second
// score, as in ":1". With code 0 a present first side yields an empty text.
std::string ResultsInputRows::ResultText(unsigned short code, const player* first, float firstScore,
                                         const player* second, float secondScore) {
  std::string t;
  if (first)
    t = code ? pf::Format("%g:", firstScore) : std::string();
  else
    t = ":";
  if (code && second) t += pf::Format("%g", secondScore);
  return t;
}

// Folds two stored results into one table code told from the first side's view; a negative value
// means that side is empty. The order of the tests matters: double forfeits are taken first, so 4
// against 6 does not reach the lines for a single forfeit. Pairs that do not fit together, such as
// 1 against 1, give TABLE_NONE.
unsigned short ResultsInputRows::PairCode(int f, int s) {
  auto forfeit = [](int v) { return v == 4 || v == 6; };
  if (f >= 0 && s >= 0) {
    // Any two forfeits are a double forfeit, whichever of the two codes each
    // side carries (a forfeit recorded elsewhere keeps its 4).
    if (forfeit(f) && forfeit(s)) return TABLE_BOTH_FORFEIT;
    if (f == 1 && s == 2) return TABLE_FIRST_WINS;
    if (f == 2 && s == 1) return TABLE_FIRST_LOSES;
    if (f == 3 && s == 3) return TABLE_DRAW;
    if ((f == 6 && s == 1) || f == 4) return TABLE_FIRST_FORFEITS;
    if ((f == 1 && s == 6) || s == 4) return TABLE_SECOND_FORFEITS;
    return TABLE_NONE;
  }
  if (f >= 0) {
    // For a first side alone, results 1 to 3 pass through as table codes. For a second side alone,
    // further down, win and loss change places, because the code speaks from the first side.
    if (f >= 1 && f <= 3) return static_cast<unsigned short>(f);
    if (f >= 4 && f <= 6) return TABLE_FIRST_FORFEITS;
    return TABLE_NONE;
  }
  if (s >= 0) {
    switch (s) {
      case 1: return TABLE_FIRST_LOSES;
      case 2: return TABLE_FIRST_WINS;
      case 3: return TABLE_DRAW;
      case 4:
      case 6: return TABLE_SECOND_FORFEITS;
      default: return TABLE_NONE;
    }
  }
  return TABLE_NONE;
}

// Board 0 stands for the table as a whole, which is what single and card tables ask for; team
// boards ask with their number from 1 up.
RefereeArrange* ResultsInputRows::FindReferee(int table, int board) const {
  if (!referees_) return nullptr;
  for (RefereeArrange* a : *referees_)
    if (a && a->Seat == table && a->Seat1 == board) return a;
  return nullptr;
}

void ResultsInputRows::AddTableRows(int table, player* first, player* second) {
  if (IsMulti()) {
    AddMultibureauItem(first, second, table);
    return;
  }
  if (IsCard()) {
    AddCardRow(table, first, second);
    return;
  }
  CResultsInputGridRow row;
  row.pFirst = first;
  row.pSecond = second;
  row.table = table;
  row.code = PairCode(ResultOf(first), ResultOf(second));
  row.text = ResultText(row.code, first, ScoreOf(first), second, ScoreOf(second));
  row.label = FillInt(IsTeam() ? 129 : 103, table);
  row.firstPoints = ScoreOf(first);
  row.secondPoints = ScoreOf(second);
  if (!IsTeam()) row.pReferee = FindReferee(table, 0);
  rows_.push_back(std::move(row));
  // The match row has to be in rows_ already, because AddTeamBoards adds the board scores to it by
  // index.
  if (IsTeam()) AddTeamBoards(int(rows_.size()) - 1, table, first, second);
}

// Walks both member lists in step, one row for each pair, until both lists end or iThs boards are
// reached. When one list is shorter, its remaining boards have an empty side with score 0: two
// members against three with iThs 4 give three rows, the last with a second player only.
void ResultsInputRows::AddTeamBoards(int matchRow, int table, player* firstTeam,
                                     player* secondTeam) {
  diskplaer* a = firstTeam ? firstTeam->MemberHead : nullptr;
  diskplaer* b = secondTeam ? secondTeam->MemberHead : nullptr;
  for (int board = 1; (a || b) && board <= group_->iThs; ++board) {
    player* m1 = a ? a->pPlayer : nullptr;
    player* m2 = b ? b->pPlayer : nullptr;
    CResultsInputGridRow row;
    row.pFirst = m1;
    row.pSecond = m2;
    row.table = table;
    row.board = board;
    row.parent = matchRow + 1;
    row.code = PairCode(ResultOf(m1), ResultOf(m2));
    row.text = ResultText(row.code, m1, ScoreOf(m1), m2, ScoreOf(m2));
    row.label = pf::Format("%d-%d", table, board);
    row.pReferee = FindReferee(table, board);
    row.firstPoints = ScoreOf(m1);
    row.secondPoints = ScoreOf(m2);
    // Indexed afresh on each pass, since push_back can move the rows and would leave a kept
    // reference dangling.
    rows_[matchRow].firstTotal += ScoreOf(m1);
    rows_[matchRow].secondTotal += ScoreOf(m2);
    rows_.push_back(std::move(row));
    a = a ? a->next : nullptr;
    b = b ? b->next : nullptr;
  }
}

namespace {
// The level a stored round record shows.
int StoredLevel(const player* p, bool hasOther) {
  const Rival* r = p ? p->CurRival : nullptr;
  if (!r) return 0;
  if (hasOther) {
    if (r->result == 6) return LEVEL_FORFEIT;
    // WriteCardSide stores a declared win with warning 0, or with rival 2 and a configured count
    // in warning when the opponent forfeited. Testing rival keeps that count from being read as a
    // level.
    if (r->result == 1 && (r->warning == 0 || r->rival == 2)) return LEVEL_WIN;
    if (r->warning < 2) return 0;
    // A stored 11 gives level 10, which LevelText shows as J. The cap at 14 keeps a larger number
    // from turning into a declared win or forfeit.
    return std::min(r->warning - 1, 14);
  }
  if (r->result == 1) return LEVEL_WIN;
  if (r->result == 6) return LEVEL_FORFEIT;
  return std::min<int>(r->warning, LEVEL_FORFEIT);
}
}  // namespace

void ResultsInputRows::AddCardRow(int table, player* first, player* second) {
  CResultsInputGridRow row;
  row.pFirst = first;
  row.pSecond = second;
  row.table = table;
  const int h = first ? StoredLevel(first, second != nullptr) : 0;
  const int s = second ? StoredLevel(second, first != nullptr) : 0;
  // Card rows pack both levels into code, the first side in the high byte: levels 10 and 8 give
  // 0x0A08. Code that reads the table codes 1 to 6 must therefore deal with card rows separately.
  row.code = static_cast<unsigned short>(h << 8 | s);
  if (const Rival* r = Cur(first)) {
    // Totals come from score and points from jf; WriteCardSide puts them back the same way.
    row.firstTotal = r->score;
    row.firstPoints = r->jf;
  }
  if (const Rival* r = Cur(second)) {
    row.secondTotal = r->score;
    row.secondPoints = r->jf;
  }
  row.label = pf::Format("%d桌", table);
  row.pReferee = FindReferee(table, 0);
  rows_.push_back(std::move(row));
}

// ---------------------------------------------------------------------------
// Entry

bool ResultsInputRows::ResultOffered(int r) const {
  if (r < 0 || r > 5) return false;
  // Here r is zero-based, one below the table code. A knockout group takes only 0 and 1, a win for
  // either side, so draws and forfeits are refused.
  return !IsKnockout() || r <= 1;
}

// The first side is paid from the plain fields and the second from the _h fields; codes without a
// case leave both at 0. An empty side is set to 0 at the end whatever the code says, so a missing
// player adds nothing to a team total.
void ResultsInputRows::PointsOf(unsigned short code, const CResultsInputGridRow& r, float& a,
                                float& b) const {
  const fGroup& g = *group_;
  a = b = 0.0f;
  switch (code) {
    case 1: a = g.victory; b = g.fail_h; break;
    case 2: a = g.fail; b = g.victory_h; break;
    case 3: a = g.deuce; b = g.deuce_h; break;
    case 5: b = g.victory_h; break;
    case 6: a = g.victory; break;
    default: break;
  }
  if (!r.pFirst) a = 0.0f;
  if (!r.pSecond) b = 0.0f;
}

// Derives the match row from firstTotal and secondTotal, which must already include the changed
// board. The higher total takes victory_c and the lower fail_c. Totals of 0:0 are coded as a draw
// but bring no points.
void ResultsInputRows::RecomputeMatch(int matchRow) {
  const fGroup& g = *group_;
  CResultsInputGridRow& m = rows_[matchRow];
  const float t1 = m.firstTotal, t2 = m.secondTotal;
  float p1 = 0.0f, p2 = 0.0f;
  if (t1 > t2) {
    m.code = TABLE_FIRST_WINS;
    p1 = g.victory_c;
    p2 = g.fail_c;
  } else if (t1 < t2) {
    m.code = TABLE_FIRST_LOSES;
    p1 = g.fail_c;
    p2 = g.victory_c;
  } else {
    m.code = TABLE_DRAW;
    if (t1 != 0.0f || t2 != 0.0f) {
      p1 = p2 = g.deuce_c;
      // The first board decides a drawn match by one point when the group says so.
      const int boardOne = matchRow + 1;
      // The parent test makes sure that the next row is a board of this match and not the
      // following match. With totals 2:2, deuce_c 1 and board one won by the first side, the
      // points become 2:1 while the code stays a draw.
      if (g.Match.CoachNo == 1 && boardOne < int(rows_.size()) &&
          rows_[boardOne].parent == matchRow + 1) {
        if (rows_[boardOne].code == TABLE_FIRST_WINS) p1 += 1.0f;
        if (rows_[boardOne].code == TABLE_FIRST_LOSES) p2 += 1.0f;
      }
    }
  }
  m.firstPoints = p1;
  m.secondPoints = p2;
  m.text = pf::Format("%g:%g", p1, p2);
}

// Enters result r and returns where the selection goes next. Repeating the result already there,
// or choosing one on a team match row, changes nothing but still moves on. A bad row or a result
// that is not offered returns the untouched default step.
ResultsStep ResultsInputRows::ApplyResult(int row, int r) {
  ResultsStep st;
  if (row < 0 || row >= int(rows_.size()) || !ResultOffered(r)) return st;
  CResultsInputGridRow& R = rows_[row];
  const auto code = static_cast<unsigned short>(r + 1);
  if (!IsTeamMatchRow(row) && R.code != code) {
    float a = 0.0f, b = 0.0f;
    PointsOf(code, R, a, b);
    const fGroup& g = *group_;
    // The text shows the points for both sides even when one seat is empty, whereas a and b have
    // already been set to 0 for that seat.
    switch (code) {
      case 1: R.text = pf::Format("%g:%g", g.victory, g.fail_h); break;
      case 2: R.text = pf::Format("%g:%g", g.fail, g.victory_h); break;
      case 3: R.text = pf::Format("%g:%g", g.deuce, g.deuce_h); break;
      case 4: R.text = pf::Format("%d:%d", 0, 0); break;
      case 5: R.text = pf::Format("%d:%g", 0, g.victory_h); break;
      default: R.text = pf::Format("%g:%d", g.victory, 0); break;
    }
    if (IsTeam() && R.parent > 0) {
      float oa = 0.0f, ob = 0.0f;
      // The points of the old code must be taken before R.code is overwritten, because only the
      // difference goes into the match totals. Changing a board from 2:0 to 1:1 adds -1 to the
      // first total and 1 to the second.
      PointsOf(R.code, R, oa, ob);
      CResultsInputGridRow& m = rows_[R.parent - 1];
      m.firstTotal += a - oa;
      m.secondTotal += b - ob;
    }
    if (R.pFirst) R.firstPoints = a;
    if (R.pSecond) R.secondPoints = b;
    R.code = code;
    // Runs after the board has its new code, since the code of board one can decide the points of
    // a drawn match.
    if (IsTeam() && R.parent > 0) RecomputeMatch(R.parent - 1);
    st.changed = true;
  }
  int next = row + 1;
  if (next >= int(rows_.size())) {
    st.row = row;
    st.beep = true;
    return st;
  }
  // Steps over the next team match row, which takes no entry, to its first board.
  if (IsTeamMatchRow(next) && next + 1 < int(rows_.size())) ++next;
  st.row = next;
  return st;
}

// The level is the index: 1 shows "2", 9 shows "10", 10 shows "J", and 15 and 16 are the declared
// win and the forfeit. Moving an entry would change what the packed codes of card rows display.
std::string ResultsInputRows::LevelText(int level) {
  static const char* const kTexts[] = {"0", "2", "3", "4",  "5", "6", "7", "8", "9",
                                       "10", "J", "Q", "K", "A", "A+", "胜", "弃"};
  return level >= 0 && level <= 16 ? kTexts[level] : std::string();
}

// Sets the level of one side, with side 0 as the first, brings the opponent into line, recomputes
// the scores and returns the next cell. An empty side is refused. Entering the level already there
// changes nothing but still moves on.
ResultsStep ResultsInputRows::SetLevel(int row, int side, int level) {
  ResultsStep st;
  if (row < 0 || row >= int(rows_.size()) || level < 0 || level > 16) return st;
  CResultsInputGridRow& R = rows_[row];
  player* mine = side ? R.pSecond : R.pFirst;
  player* other = side ? R.pFirst : R.pSecond;
  if (!mine) return st;
  int own = Level(R.code, side);
  int opp = Level(R.code, !side);
  if (own != level) {
    // A side without an opponent can only be declared the winner or forfeit.
    if (level < LEVEL_WIN && !other) return st;
    // Win and forfeit go together: declaring one gives an opponent with an ordinary level the
    // other, and going back to an ordinary level clears the opponent's win or forfeit to 0. From
    // 10 against 8, a forfeit of the first side gives 16 against 15.
    if (other) {
      if (level == LEVEL_FORFEIT && opp < LEVEL_WIN) opp = LEVEL_WIN;
      else if (level == LEVEL_WIN && opp < LEVEL_WIN) opp = LEVEL_FORFEIT;
      else if (level < LEVEL_WIN && opp >= LEVEL_WIN) opp = 0;
    }
    own = level;
    const int h = side ? opp : own, s = side ? own : opp;
    R.code = static_cast<unsigned short>(h << 8 | s);
    PkSumScore(row);
    st.changed = true;
  }
  const int col = LevelColumn(side);
  // Columns 5 and 6 are the two level cells of the card layout built by Columns. Entry goes from
  // the first side's cell to the second's and then to column 5 of the next row, so a change of
  // that layout must be followed here.
  if (col < 6) {
    st.row = row;
    st.column = col + 1;
  } else if (row + 1 < int(rows_.size())) {
    st.row = row + 1;
    st.column = 5;
  } else {
    st.row = row;
    st.column = col;
    st.beep = true;
  }
  return st;
}

// Recomputes match and level points of both sides from the packed levels. Without dm_ there is no
// score table and all four values stay 0. Declared results are settled first; only two ordinary
// levels reach the comparison by difference.
void ResultsInputRows::PkSumScore(int row) {
  if (row < 0 || row >= int(rows_.size())) return;
  CResultsInputGridRow& R = rows_[row];
  R.firstTotal = R.secondTotal = R.firstPoints = R.secondPoints = 0.0f;
  if (!dm_) return;
  const stuctPk_ScoreGrade& g = dm_->PkScoreGrade;
  const int h = Level(R.code, 0), s = Level(R.code, 1);
  const bool f = R.pFirst != nullptr, sec = R.pSecond != nullptr;
  // A win without an opponent is a bye with scores of its own, so these two tests must stand
  // before the general win test, which pays the forfeit scores.
  if (f && !sec && h == LEVEL_WIN) {
    R.firstTotal = g.ByeToopScore;
    R.firstPoints = g.ByeScore;
    return;
  }
  if (sec && !f && s == LEVEL_WIN) {
    R.secondTotal = g.ByeToopScore;
    R.secondPoints = g.ByeScore;
    return;
  }
  if (h == LEVEL_WIN) {
    R.firstTotal = g.ForfeitToopScore;
    R.firstPoints = g.ForfeitScore;
    if (s == LEVEL_WIN) {
      R.secondTotal = g.ForfeitToopScore;
      R.secondPoints = g.ForfeitScore;
    }
    return;
  }
  if (s == LEVEL_WIN) {
    R.secondTotal = g.ForfeitToopScore;
    R.secondPoints = g.ForfeitScore;
    return;
  }
  // Neither side has a declared win at this point, so a forfeit leaves both at 0.
  if (h == LEVEL_FORFEIT || s == LEVEL_FORFEIT) return;
  const int hn = LevelNumber(h), sn = LevelNumber(s);
  const bool firstAhead = hn > sn;  // equal numbers count the second side ahead
  // Numbers 11 and 9 give a difference of 2: the first side takes the Victory values of the grade
  // found for 2, the second side its Fail values.
  const int diff = std::abs(hn - sn);
  const stuctPk_Score* level = GradeFor(g.StandardHead, diff);
  const stuctPk_Score* match = GradeFor(g.ToopScoreHead, diff);
  auto give = [&](bool ahead, float& total, float& points) {
    if (level) points = ahead ? level->Victory : level->Fail;
    if (match) total = ahead ? match->Victory : match->Fail;
  };
  // A side whose number is 0 gets nothing, even though it takes part in the difference that pays
  // the other side.
  if (f && hn != 0) give(firstAhead, R.firstTotal, R.firstPoints);
  if (sec && sn != 0) give(!firstAhead, R.secondTotal, R.secondPoints);
}

// ---------------------------------------------------------------------------
// OK

bool ResultsInputRows::WriteBack() {
  if (IsCard()) {
    // Card rows with code 0 are passed over, so a round without an entry keeps what its record
    // holds.
    for (CResultsInputGridRow& r : rows_)
      if (r.code) WriteCardRow(r);
    return true;
  }
  if (IsMulti()) {
    // What the round records held, for a file that refuses the apply.
    struct Held {
      Rival* r;
      float jf, score;
      unsigned char result, warning;
      unsigned short rival;
    };
    std::vector<Held> held;
    for (const CResultsInputGridRow& R : rows_)
      for (player* p : {R.pFirst, R.pSecond})
        if (Rival* r = Cur(p)) held.push_back({r, r->jf, r->score, r->result, r->warning, r->rival});
    // The order is fixed: clear the round sums, add up the game rows, then balance and save. The
    // sums grow by addition, so without the clear a second apply would count on top of the first.
    SymMultibureauCf(0);
    for (int i = 0; i < int(rows_.size()); ++i) SaveMultibureauItem(i);
    if (SymMultibureauCf(1)) return true;
    // A player with an opponent is held twice, since the second game row swaps the sides. Both
    // copies were taken before the clear and carry the same values, so restoring twice does no
    // harm.
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
      it->r->jf = it->jf;
      it->r->result = it->result;
      it->r->score = it->score;
      it->r->warning = it->warning;
      it->r->rival = it->rival;
    }
    return false;
  }
  for (CResultsInputGridRow& r : rows_) WriteRow(r);
  return true;
}

// Copies a row into the round records of its players. rival becomes 0 with an opponent, 1 without
// one and 2 where the opponent forfeited. Code 0 rewrites only rival and leaves result and score
// as they were.
void ResultsInputRows::WriteRow(CResultsInputGridRow& R) {
  Rival* f = R.pFirst ? R.pFirst->CurRival : nullptr;
  Rival* s = R.pSecond ? R.pSecond->CurRival : nullptr;
  const bool both = R.pFirst && R.pSecond;
  if (both) {
    if (f) f->rival = 0;
    if (s) s->rival = 0;
  } else {
    if (f) f->rival = 1;
    if (s) s->rival = 1;
  }
  auto forfeits = [](Rival* r) {
    // A withdrawal already on the record outlasts the forfeit, and only the score is cleared. The
    // record must not be null here, so the callers test it first.
    if (r->result != RESULT_WITHDRAWN) r->result = RESULT_FORFEITED;
    r->score = 0.0f;
  };
  auto set = [](Rival* r, unsigned char result, float score) {
    if (!r) return;
    r->result = result;
    r->score = score;
  };
  const fGroup& g = *group_;
  switch (R.code) {
    case 1:
      set(f, RESULT_WIN, R.firstPoints);
      set(s, RESULT_LOSS, R.secondPoints);
      break;
    case 2:
      set(f, RESULT_LOSS, R.firstPoints);
      set(s, RESULT_WIN, R.secondPoints);
      break;
    case 3:
      set(f, RESULT_DRAW, R.firstPoints);
      set(s, RESULT_DRAW, R.secondPoints);
      break;
    case 4:
      for (Rival* r : {f, s})
        if (r) {
          forfeits(r);
          if (both) r->rival = 2;
        }
      break;
    case 5:
      if (f) {
        forfeits(f);
        f->rival = both ? 0 : 1;
      }
      // The winner's score comes from the group and not from the row's points: a record with iType
      // 1 takes victory_c, others victory_h.
      if (s) {
        set(s, RESULT_WIN, R.pSecond->iType == 1 ? g.victory_c : g.victory_h);
        s->rival = both ? 2 : 1;
      }
      break;
    case 6:
      if (f) {
        set(f, RESULT_WIN, R.pFirst->iType == 1 ? g.victory_c : g.victory);
        f->rival = both ? 2 : 1;
      }
      if (s) {
        forfeits(s);
        s->rival = both ? 0 : 1;
      }
      break;
    default: break;
  }
}

// Stores one side of a card table: match goes to score, and level, which holds points here, goes
// to jf. warning is cleared first and then takes the level's number, or the configured count for a
// bye or a win by forfeit. StoredLevel reads these fields back, so the two must change together.
void ResultsInputRows::WriteCardSide(player* p, int mine, int other, bool hasOther, float match,
                                     float level, float otherMatch) {
  Rival* r = p ? p->CurRival : nullptr;
  if (!r) return;
  const stuctPk_ScoreGrade* g = dm_ ? &dm_->PkScoreGrade : nullptr;
  r->score = match;
  r->jf = level;
  r->warning = 0;
  if (hasOther) {
    r->rival = other == LEVEL_FORFEIT ? 2 : 0;
    if (mine == LEVEL_FORFEIT) {
      r->result = RESULT_FORFEITED;
    } else if (mine == LEVEL_WIN) {
      r->result = RESULT_WIN;
      if (other == LEVEL_FORFEIT && g) r->warning = static_cast<unsigned char>(g->ForfeitJs);
    } else {
      r->warning = static_cast<unsigned char>(LevelNumber(mine));
      // The match points alone decide: 2 against 0 is a win, and equal points are a draw even when
      // the levels differ.
      r->result = match > otherMatch ? RESULT_WIN : match < otherMatch ? RESULT_LOSS : RESULT_DRAW;
    }
  } else {
    r->rival = 1;
    if (mine == LEVEL_WIN) {
      r->result = RESULT_WIN;
      if (g) r->warning = static_cast<unsigned char>(g->ByeJs);
    } else {
      // Without an opponent, a level above 0 that is not the declared win is stored as a forfeit.
      r->result = mine > 0 ? RESULT_FORFEITED : RESULT_NONE;
    }
  }
}

// Both calls work from the same row with the sides exchanged, so the two records get matching
// results.
void ResultsInputRows::WriteCardRow(CResultsInputGridRow& R) {
  const int h = Level(R.code, 0), s = Level(R.code, 1);
  WriteCardSide(R.pFirst, h, s, R.pSecond != nullptr, R.firstTotal, R.firstPoints, R.secondTotal);
  WriteCardSide(R.pSecond, s, h, R.pFirst != nullptr, R.secondTotal, R.secondPoints, R.firstTotal);
}

// ---------------------------------------------------------------------------
// Two-game matches

int ResultsInputRows::AddMultibureauItem(player* first, player* second, int table) {
  // The games must be loaded for both sides before the loop, because NthGame takes them from the
  // lists of the round records.
  for (player* p : {first, second})
    if (Rival* r = Cur(p)) {
      if (dm_ && dm_->pDateBise) dm_->LoadRivalScore(r, 2);
    }
  player* a = first;
  player* b = second;
  for (int game = 0; game < 2; ++game) {
    // The second game changes sides, so its row has the second player as pFirst. The two rows of a
    // table must stay together and start at an even index: SaveMultibureauItem takes the game from
    // index % 2, and BalanceMultibureauCf steps by two. Going through pFirst alone also reaches
    // both players once, which clearing, saving and freeing rely on.
    if (game == 1) std::swap(a, b);
    CResultsInputGridRow row;
    row.pFirst = a;
    row.pSecond = b;
    row.table = table;
    row.board = game + 1;
    row.label = game == 0 ? pf::Format("%d台%d局", table, 1) : pf::Format("%d局", 2);
    row.pFirstGame = NthGame(Cur(a), game);
    row.pSecondGame = NthGame(Cur(b), game);
    const RivalScore* fg = row.pFirstGame;
    const RivalScore* sg = row.pSecondGame;
    row.code = PairCode(fg ? fg->result : -1, sg ? sg->result : -1);
    if (row.code) {
      row.text = fg ? pf::Format("%g:", fg->score) : std::string(":");
      if (sg) row.text += pf::Format("%g", sg->score);
    }
    row.firstPoints = fg ? fg->score : 0.0f;
    row.secondPoints = sg ? sg->score : 0.0f;
    rows_.push_back(std::move(row));
  }
  return 1;
}

// Writes one game row into its game records and adds it to the round sums. A row without a result
// is passed over and still returns 1, so its game is missing from the count of two that
// BalanceMultibureauCf asks for. Only a bad index returns 0.
int ResultsInputRows::SaveMultibureauItem(int index) {
  if (index < 0 || index >= int(rows_.size())) return 0;
  CResultsInputGridRow& R = rows_[index];
  if (R.code == TABLE_NONE) return 1;
  const short game = static_cast<short>(index % 2);
  // rec refers to the row's own pointer, so a new record is known to the row as well as to the
  // list of the round. The list holds it until the end of the apply, where it is deleted.
  auto ensure = [game](player* p, RivalScore*& rec, short order) {
    Rival* r = Cur(p);
    if (!r || rec) return;
    rec = new RivalScore;
    rec->RivalId = r->id;
    rec->jcSum = game;
    rec->order = order;
    r->Games.AddTail(rec);
  };
  ensure(R.pFirst, R.pFirstGame, 0);
  ensure(R.pSecond, R.pSecondGame, 1);
  auto put = [](RivalScore* rec, unsigned char result, float score) {
    if (!rec) return;
    rec->result = result;
    rec->score = score;
  };
  RivalScore* f = R.pFirst ? R.pFirstGame : nullptr;
  RivalScore* s = R.pSecond ? R.pSecondGame : nullptr;
  switch (R.code) {
    case 1: put(f, RESULT_WIN, R.firstPoints); put(s, RESULT_LOSS, R.secondPoints); break;
    case 2: put(f, RESULT_LOSS, R.firstPoints); put(s, RESULT_WIN, R.secondPoints); break;
    case 3: put(f, RESULT_DRAW, R.firstPoints); put(s, RESULT_DRAW, R.secondPoints); break;
    case 4: put(f, RESULT_FORFEITED, 0.0f); put(s, RESULT_FORFEITED, 0.0f); break;
    case 5: put(f, RESULT_FORFEITED, 0.0f); put(s, RESULT_WIN, R.secondPoints); break;
    case 6: put(f, RESULT_WIN, R.firstPoints); put(s, RESULT_FORFEITED, 0.0f); break;
    default: break;
  }
  for (auto [p, rec] : {std::pair{R.pFirst, f}, std::pair{R.pSecond, s}}) {
    Rival* r = Cur(p);
    if (!r || !rec) continue;
    // During the apply, jf sums the points, rival counts the games entered and warning counts the
    // forfeits. Against an opponent, a win for 1 point and one forfeit leave jf 1, rival 2 and
    // warning 1.
    r->jf += rec->score;
    r->rival = static_cast<unsigned short>(r->rival + 1);
    if (rec->result == RESULT_FORFEITED) ++r->warning;
  }
  return 1;
}

// Opens and closes the apply of two-game matches: flag 0 clears the round sums, another value
// balances them, saves and frees the games. The closing call returns the outcome of the save, or 1
// when there is no database object to save to.
int ResultsInputRows::SymMultibureauCf(int flag) {
  if (flag == 0) {
    for (CResultsInputGridRow& R : rows_)
      if (Rival* r = Cur(R.pFirst)) {
        r->jf = 0.0f;
        r->result = 0;
        r->score = 0.0f;
        r->warning = 0;
        r->rival = R.pSecond ? 0 : 1;
      }
    return 1;
  }
  BalanceMultibureauCf();
  // The games and the round results that follow from them are one apply.
  int ok = 1;
  if (dm_ && dm_->pDateBise) {
    std::vector<RivalScore*> games;
    std::vector<std::pair<player*, Rival*>> rounds;
    std::unordered_set<const Rival*> seen;
    for (CResultsInputGridRow& R : rows_) {
      if (Rival* r = Cur(R.pFirst))
        for (RivalScore* g : r->Games) games.push_back(g);
      for (player* p : {R.pFirst, R.pSecond}) {
        Rival* r = Cur(p);
        // Both players of a match stand in both of its rows; the set lets each round record in
        // once. Players without a positive id are left out.
        if (r && p->id > 0 && seen.insert(r).second) rounds.emplace_back(p, r);
      }
    }
    ok = me::SaveRoundResults(*dm_, rounds, games);
  }
  for (CResultsInputGridRow& R : rows_)
    if (Rival* r = Cur(R.pFirst)) {
      // Freed after the save, which works on these pointers, and also when the save fails.
      for (RivalScore* g : r->Games) delete g;
      r->Games.clear();
    }
  // The rows still point at the deleted games. Null makes a later SaveMultibureauItem create new
  // records instead of writing to freed memory.
  for (CResultsInputGridRow& R : rows_) R.pFirstGame = R.pSecondGame = nullptr;
  return ok;
}

// Turns the sums of two games into one round result for each player. With jusum set, the score is
// the group's victory_c, fail_c or deuce_c; otherwise it is the summed game points in jf. It reads
// rival as a count of games and then gives it back its stored meaning, so it must run once, after
// the rows have been added up.
void ResultsInputRows::BalanceMultibureauCf() {
  const fGroup& g = *group_;
  auto win = [&g](const Rival* r) { return g.jusum ? g.victory_c : r->jf; };
  auto loss = [&g](const Rival* r) { return g.jusum ? g.fail_c : r->jf; };
  auto draw = [&g](const Rival* r) { return g.jusum ? g.deuce_c : r->jf; };
  for (size_t i = 0; i < rows_.size(); i += 2) {
    Rival* f = Cur(rows_[i].pFirst);
    Rival* s = Cur(rows_[i].pSecond);
    if (f && s) {
      // Forfeiting both games forfeits the match. The opponent is given the win only without a
      // forfeit of his own, and when both sides forfeited twice, both end as forfeited with rival
      // 2.
      if (f->warning >= 2 || s->warning >= 2) {
        f->rival = s->rival = 0;
        if (f->warning >= 2) {
          f->result = RESULT_FORFEITED;
          f->score = 0.0f;
          s->rival = 2;
          if (s->warning == 0) {
            s->result = RESULT_WIN;
            s->score = win(s);
          }
        }
        if (s->warning >= 2) {
          s->result = RESULT_FORFEITED;
          s->score = 0.0f;
          f->rival = 2;
          if (f->warning == 0) {
            f->result = RESULT_WIN;
            f->score = win(f);
          }
        }
      } else if (f->rival < 2 || s->rival < 2) {
        // A match with fewer than two games entered has no round result yet, so both round records
        // go back to zero. The game records stay in their lists and are still saved.
        for (Rival* r : {f, s}) {
          r->jf = 0.0f;
          r->score = 0.0f;
          r->result = 0;
          r->warning = 0;
          r->rival = 0;
        }
      } else {
        // Summed points of 1.5 against 0.5 win the match, and 1 against 1 draws it.
        if (f->jf > s->jf) {
          f->result = RESULT_WIN;
          f->score = win(f);
          s->result = RESULT_LOSS;
          s->score = loss(s);
        } else if (f->jf < s->jf) {
          s->result = RESULT_WIN;
          s->score = win(s);
          f->result = RESULT_LOSS;
          f->score = loss(f);
        } else {
          f->result = s->result = RESULT_DRAW;
          f->score = draw(f);
          s->score = draw(s);
        }
        f->rival = s->rival = 0;
      }
    } else if (Rival* lone = f ? f : s) {
      lone->rival = 1;
      // A player without an opponent wins unless both games are forfeited, even when no game was
      // entered.
      if (lone->warning < 2) {
        lone->result = RESULT_WIN;
        lone->score = win(lone);
      } else {
        lone->result = RESULT_FORFEITED;
        lone->score = 0.0f;
      }
    }
  }
}

void ResultsInputRows::FreeGames() {
  // Other group kinds load no games, so their round records are left alone.
  if (!IsMulti()) return;
  for (CResultsInputGridRow& R : rows_) {
    if (Rival* r = Cur(R.pFirst)) r->ClearGames();
    R.pFirstGame = R.pSecondGame = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Display

std::vector<std::string> ResultsInputRows::Sections() const {
  // The five captions come back in a fixed order: table, first side, result, second side, referee.
  // On card tables, bXhIco 4 and 5 use the same two names in opposite order.
  std::string a, b;
  if (IsTeam() || IsCard() || IsKnockout()) {
    const auto p = Parts(102, ',');  // 主场,客场,南北,东西
    auto at = [&p](size_t i) { return i < p.size() ? p[i] : std::string(); };
    a = at(0);
    b = at(1);
    if (IsCard() && group_->bXhIco == 4) {
      a = at(2);
      b = at(3);
    } else if (IsCard() && group_->bXhIco == 5) {
      a = at(3);
      b = at(2);
    }
  } else {
    const auto p = Parts(63, ',');  // 黑方,红方,白方,先手,后手,...
    auto at = [&p](size_t i) { return i < p.size() ? p[i] : std::string(); };
    switch (group_->bXhIco) {
      case 0: a = at(0); b = at(2); break;
      case 1: a = at(1); b = at(0); break;
      case 2: a = at(2); b = at(0); break;
      default: a = at(3); b = at(4); break;
    }
  }
  const std::string table = IsCard() ? Part(100, ',', 6) : Part(100, ',', 0);
  const std::string result = IsCard() ? Part(100, ',', 7) : Part(100, ',', 5);
  return {table, a, result, b, Part(100, ',', 10)};
}

// Sets the column order that CellText looks up by index and that SetLevel relies on for card rows.
// Side -1 marks columns that belong to neither player. Without dm_ the number stands first.
std::vector<ResultsColumnInfo> ResultsInputRows::Columns() const {
  const auto cap = Parts(100, ',');
  auto c = [&cap](size_t i) { return i < cap.size() ? cap[i] : std::string(); };
  const bool numberFirst = !dm_ || dm_->NumberShow == 0;
  using K = ResultsColumn;
  std::vector<ResultsColumnInfo> cols;
  cols.push_back({K::Label, -1, 52, IsCard() ? c(6) : c(0)});
  const bool wide = IsTeam() || IsCard();
  auto sideCols = [&](int side) {
    std::vector<ResultsColumnInfo> s;
    if (wide) {
      if (numberFirst)
        s = {{K::Number, side, 52, c(1)}, {K::Name, side, 180, c(3)}};
      else
        s = {{K::Name, side, 180, c(3)}, {K::Number, side, 52, c(1)}};
    } else if (numberFirst) {
      s = {{K::Number, side, 52, c(1)}, {K::Troop, side, 90, c(2)}, {K::Name, side, 90, c(3)}};
    } else {
      s = {{K::Troop, side, 90, c(2)}, {K::Name, side, 90, c(3)}, {K::Number, side, 52, c(1)}};
    }
    s.push_back({K::Integral, side, 54, c(4)});
    // Mirrors the second side around the result: Number, Name, Integral on the left becomes
    // Integral, Name, Number on the right.
    if (side == 1) std::reverse(s.begin(), s.end());
    return s;
  };
  for (auto& x : sideCols(0)) cols.push_back(x);
  if (IsCard()) {
    cols.push_back({K::Totals, 0, 80, c(8)});
    cols.push_back({K::Level, 0, 52, c(9)});
    cols.push_back({K::Level, 1, 52, c(9)});
    cols.push_back({K::Totals, 1, 80, c(8)});
  } else {
    cols.push_back({K::Result, -1, 64, c(5)});
  }
  for (auto& x : sideCols(1)) cols.push_back(x);
  cols.push_back({K::Referee, -1, 52, c(10)});
  return cols;
}

std::string ResultsInputRows::CodeWord(unsigned short code) {
  if (code < 1 || code > 6) return {};
  return Part(104, ',', code - 1);
}

// Looks through second_ for the team whose name equals the player's troop, then joins a letter for
// the team number and the place in its member list: team 2, third member gives "B3". A player not
// in that list gets place 0, and one without a matching team gets the plain number. p must not be
// null.
std::string ResultsInputRows::MovementNumber(const player* p) const {
  for (const player* t = second_; t; t = t->next) {
    if (t->name != p->troop) continue;
    int pos = 0, i = 0;
    for (const diskplaer* d = t->MemberHead; d; d = d->next) {
      ++i;
      if (d->pPlayer == p) {
        pos = i;
        break;
      }
    }
    return pf::Format("%c", static_cast<char>(t->number + 64)) + pf::Format("%d", pos);
  }
  return pf::Format("%d", p->number);
}

// Fetches the column list on each call, so index, kind and side agree with the current layout. A
// row or column out of range gives an empty text.
std::string ResultsInputRows::CellText(int row, int column) const {
  if (row < 0 || row >= int(rows_.size())) return {};
  const auto cols = Columns();
  if (column < 0 || column >= int(cols.size())) return {};
  const ResultsColumnInfo& col = cols[column];
  const CResultsInputGridRow& R = rows_[row];
  const player* p = col.side == 1 ? R.pSecond : col.side == 0 ? R.pFirst : nullptr;
  // Card games show a second side's number and points only against a team record.
  const bool cardHidden = IsCard() && (!p || p->iType != 1 ||
                                       (col.side == 1 && (!R.pFirst || R.pFirst->iType != 1)));
  switch (col.kind) {
    case ResultsColumn::Label: return R.label;
    case ResultsColumn::Number:
      if (!p) return {};
      if (IsCard() && cardHidden) return {};
      if (IsTeam() && p->iType != 1) return {};
      if (IsMovementTeam()) return MovementNumber(p);
      return pf::Format("%d", p->number);
    case ResultsColumn::Troop: return p ? p->troop : std::string();
    case ResultsColumn::Name: {
      if (!p) return {};
      std::string name = p->name;
      const Rival* r = p->CurRival;
      // The star marks a member whose round record has order 0, the value by which AddData picks
      // the first side.
      if ((IsTeam() || IsCard()) && p->iType != 1 && r && r->order == 0 && group_->bXhIco != 3)
        name = "*" + name;
      if (IsCard() && p->iType == 1 && !p->troop.empty() && p->troop != pf::LoadStr(272))
        name += "[" + p->troop + "]";
      return name;
    }
    case ResultsColumn::Integral: {
      if (!p || !p->CurRival) return {};
      if (IsTeam() && p->iType != 1) return {};
      if (IsCard() && cardHidden) return {};
      return pf::FormatG(p->CurRival->integral);
    }
    case ResultsColumn::Result:
      // Codes above 3 are the forfeits and show a word in either mode, as a forfeit win of 2:0
      // would otherwise read like a played one.
      if (displayMode_ <= 0 || R.code > 3) return CodeWord(R.code);
      return R.code ? R.text : std::string();
    case ResultsColumn::Totals:
      return col.side == 0 ? pf::Format("%g/%g", R.firstTotal, R.firstPoints)
                           : pf::Format("%g/%g", R.secondTotal, R.secondPoints);
    case ResultsColumn::Level: {
      if (!p) return {};
      const int level = Level(R.code, col.side);
      // Blank only while neither side has a level: with code 0x0A00 the first side shows "J" and
      // the second "0".
      if (level == 0 && R.code == 0) return {};
      return LevelText(level);
    }
    case ResultsColumn::Referee:
      if (!R.pReferee) return {};
      if (!IsTeam() && !IsCard() && (!dm_ || dm_->NumberShow == 0) && R.pReferee->exchange)
        return "有错位";
      return R.pReferee->Referee;
  }
  return {};
}

uint32_t ResultsInputRows::Background(int row) const {
  // With ToopType 1 the colour tells match rows from boards. In other groups odd rows are white
  // and even rows alternate between two tints.
  if (IsTeam() && group_->ToopType == 1) return IsTeamMatchRow(row) ? 0xC8DC81 : 0xFFFFFF;
  switch (row % 4) {
    case 0: return 0xC8DC81;
    case 2: return 0xF1F09A;
    default: return 0xFFFFFF;
  }
}

uint32_t ResultsInputRows::Foreground(int row) const {
  // Card codes are packed levels, so a 1 there is a level and not a win, and they must not reach
  // the switch.
  if (IsCard() || row < 0 || row >= int(rows_.size())) return 0;
  switch (rows_[row].code) {
    case 1:
    case 6: return 0xFF0000;
    case 2:
    case 5: return 0x0080C0;
    case 3: return 0x808080;
    default: return 0;
  }
}

// A board row shows the team number and the board, such as "5-2" for board 2 of team 5, with the
// team taken from the match row at parent - 1. A missing team counts as number 0, and an empty
// side gives a single blank.
std::string ResultsInputRows::NumberText(const CResultsInputGridRow& r, int side) const {
  const player* p = side ? r.pSecond : r.pFirst;
  if (!p) return " ";
  if (IsTeam() && r.parent > 0) {
    const CResultsInputGridRow& m = rows_[r.parent - 1];
    const player* team = side ? m.pSecond : m.pFirst;
    return pf::Format("%d-%d", team ? team->number : 0, r.board);
  }
  if (IsMovementTeam()) return MovementNumber(p);
  return pf::Format("%d", p->number);
}

std::string ResultsInputRows::CurrentLabel(int row) const {
  if (row < 0 || row >= int(rows_.size())) return {};
  // The loaded text is used as a format, so it has to take exactly one string.
  return pf::Format(pf::LoadStr(105).c_str(), rows_[row].label.c_str());
}

std::string ResultsInputRows::GameLine(int row) const {
  if (row < 0 || row >= int(rows_.size())) return {};
  const CResultsInputGridRow& R = rows_[row];
  // Card rows show VS even with levels entered, because CodeWord understands only the table codes
  // 1 to 6.
  const std::string mid = R.code == 0 || IsCard() ? " VS " : " " + CodeWord(R.code) + " ";
  return NumberText(R, 0) + mid + NumberText(R, 1);
}

// The three captions stand for r 0, 1 and 2 of ApplyResult, in that order. With a positive
// displayMode_ they are the same point texts that ApplyResult writes into the row.
std::vector<std::string> ResultsInputRows::ButtonCaptions() const {
  if (displayMode_ <= 0) {
    return {Part(kStrResultWords, ';', 0), Part(kStrResultWords, ';', 1), Part(kStrResultWords, ';', 2)};
  }
  const fGroup& g = *group_;
  return {pf::Format("%g:%g", g.victory, g.fail_h), pf::Format("%g:%g", g.fail, g.victory_h),
          pf::Format("%g:%g", g.deuce, g.deuce_h)};
}

// ---------------------------------------------------------------------------
// Read-back

int ResultsInputRows::FirstReadableRow() const { return ReadableFrom(0); }

// Passes over team match rows, so only their boards are read out, and treats a negative start as
// 0. The -1 for no further row is what ends the loop in ResultsReadBack::Run.
int ResultsInputRows::ReadableFrom(int row) const {
  if (row < 0) row = 0;
  while (row < int(rows_.size()) && IsTeamMatchRow(row)) ++row;
  return row < int(rows_.size()) ? row : -1;
}

// Joins the place, both sides and the result with words taken by position from text 109. Entries 0
// to 11 are used here, and ResultsReadBack::Run speaks entry 12 at the end, so the entries must
// keep their places.
std::string ResultsInputRows::ReadBackSentence(int row) const {
  if (row < 0 || row >= int(rows_.size())) return {};
  const CResultsInputGridRow& R = rows_[row];
  const auto w = Parts(109, ';');
  auto W = [&w](size_t i) { return i < w.size() ? w[i] : std::string(); };
  std::string place = R.label;
  if (IsTeam()) {
    const auto dash = place.find('-');
    // In a board label such as "3-2" the dash gives way to entry 0, so that a word is spoken
    // between the numbers.
    if (dash != std::string::npos) place.replace(dash, 1, W(0));
    place += W(1);
  }
  auto sideText = [&](const player* p) -> std::string {
    if (!p) return {};
    // Entry 2 serves as a format and has to take one integer.
    if (IsCard()) return pf::Format(W(2).c_str(), p->number);
    std::string t;
    if (IsTeam() && p->troop != pf::LoadStr(272)) t += p->troop + ",";
    if (p->iType != 1) t += p->name + ",";
    return t;
  };
  const std::string a = sideText(R.pFirst), b = sideText(R.pSecond);
  std::string sentence;
  if (IsCard() && R.code) {
    static const char* const kWords[] = {"极数,勾,", "极数,圈,", "极数,K,", "极数,A,",
                                         "过极,",    "胜,",      "弃,"};
    auto word = [](int level) {
      if (level < 10) return pf::Format("极数,%d,", LevelNumber(level));
      // Levels 10 to 16 map to entries 0 to 6, and the min keeps a larger level inside the table.
      return std::string(kWords[std::min(level, 16) - 10]);
    };
    if (R.pFirst) sentence += a + word(Level(R.code, 0));
    if (R.pSecond) sentence += b + word(Level(R.code, 1));
  } else {
    switch (R.code) {
      case 1: sentence = a + W(3) + b; break;
      case 2: sentence = a + W(4) + b; break;
      case 3: sentence = a + W(5) + b; break;
      case 4: sentence = a + W(6) + b + W(7); break;
      // Codes 5 and 6 use the same two words in opposite order, so each word follows the side it
      // describes.
      case 5: sentence = a + W(8) + b + W(9); break;
      case 6: sentence = a + W(9) + b + W(8); break;
      default:
        if (R.pFirst && R.pSecond)
          sentence = a + W(10) + b;
        else
          sentence = (R.pFirst ? a : b) + W(11);
        break;
    }
  }
  // Blanks go from the finished sentence, those inside names and labels included.
  return NoBlanks(place + sentence);
}
