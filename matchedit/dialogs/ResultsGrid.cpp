/*
 * Turns the stored results of a team match or a two-game pairing into rows of one code each, and
 * the codes back into results, scores and match points. Build reads the records; the codes may
 * then be changed from outside, and totals, points and saved values are worked out from them.
 * Results reach the records only through the save methods. In two-game mode the games hang on the
 * entrants' round records, so these must outlive this object, which frees the games after saving
 * or on destruction.
 */
#include "ResultsGrid.h"

#include <algorithm>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace grid {

// Both sides store their own view, so only combinations that agree give a code: 1 against 2 is a
// left win, 6 against 1 a left forfeit. A contradictory pair such as 1 against 1, or one with an
// unset side, reads as no result yet.
unsigned char PairCode(unsigned char l, unsigned char r) {
  struct P {
    unsigned char l, r, code;
  };
  static constexpr P kPairs[] = {{1, 2, 1}, {2, 1, 2}, {3, 3, 3}, {6, 6, 4}, {6, 1, 5}, {1, 6, 6}};
  for (const P& p : kPairs)
    if (p.l == l && p.r == r) return p.code;
  return GRID_NONE;
}

unsigned char LeftOnlyCode(unsigned char l) {
  return l == 4 || l == 6 ? static_cast<unsigned char>(GRID_LEFT_FORFEITS) : l;
}

// The value is the right side's own view and must be turned round: a stored 1, its win, becomes
// code 2, the left side's loss.
unsigned char RightOnlyCode(unsigned char r) {
  switch (r) {
    case 1: return GRID_LEFT_LOSES;
    case 2: return GRID_LEFT_WINS;
    case 3: return GRID_DRAW;
    case 4:
    case 6: return GRID_RIGHT_FORFEITS;
    default: return GRID_NONE;
  }
}

unsigned char GameCode(unsigned char l, unsigned char r, bool hasLeft, bool hasRight) {
  if (hasLeft && hasRight) {
    // The 4s are settled before the pair table, which has no entry for them: 4 against 1 gives
    // code 5, 4 against 4 gives code 4.
    if (l == 4) return r == 4 ? GRID_BOTH_FORFEIT : GRID_LEFT_FORFEITS;
    if (r == 4) return GRID_RIGHT_FORFEITS;
    return PairCode(l, r);
  }
  if (hasLeft) return LeftOnlyCode(l);
  if (hasRight) return RightOnlyCode(r);
  return GRID_NONE;
}

}  // namespace grid

namespace {

constexpr int kStrPointsNotOfGroup = 70200, kStrPointsAgainstBoards = 70201, kStrStoreAnyway = 70202,
              kStrPointsNeedBoards = 71811;

unsigned char RoundResult(const player* p) {
  return p && p->CurRival ? p->CurRival->result : 0;
}

// The values a code writes into the left and right game: result, score and
// whether the game was forfeited.
struct GameWrite {
  unsigned char result;
  float score;
  bool forfeit;
};
// The left side is paid from the plain rates and the right side from those ending in _h, so in the
// second game of a pairing each entrant takes the other set. Code 0 or an unknown code returns
// false and leaves both outputs as they were.
bool CodeWrites(unsigned char code, const fGroup& g, GameWrite& left, GameWrite& right) {
  switch (code) {
    case GRID_LEFT_WINS: left = {1, g.victory, false}; right = {2, g.fail_h, false}; return true;
    case GRID_LEFT_LOSES: left = {2, g.fail, false}; right = {1, g.victory_h, false}; return true;
    case GRID_DRAW: left = {3, g.deuce, false}; right = {3, g.deuce_h, false}; return true;
    case GRID_BOTH_FORFEIT: left = {6, 0, true}; right = {6, 0, true}; return true;
    case GRID_LEFT_FORFEITS: left = {6, 0, true}; right = {1, g.victory_h, false}; return true;
    case GRID_RIGHT_FORFEITS: left = {1, g.victory, false}; right = {6, 0, true}; return true;
    default: return false;
  }
}

std::string Field(int stringId, int index) {
  std::vector<std::string> parts;
  SplitString(parts, pf::LoadStr(stringId), ',');
  return index >= 0 && index < static_cast<int>(parts.size()) ? parts[index] : std::string();
}

}  // namespace

CResultsGrid::CResultsGrid(player* first, player* second, fGroup* group, CMainDataSever* data)
    : first_(first), second_(second), group_(group), data_(data) {
  // Two-game mode needs all of these group settings at once; any other group, or none, is handled
  // as one row per board. The mode is fixed here, and rows, totals and saving all depend on it.
  twoGame_ = group && group->BpType < 2 && group->ToopType == 0 && group->Match.Multibureau != 0;
}

CResultsGrid::~CResultsGrid() { FreeGames(); }

void CResultsGrid::Build() {
  rows_.clear();
  if (!group_) return;
  if (!twoGame_) {
    diskplaer* a = first_ ? first_->MemberHead : nullptr;
    diskplaer* b = second_ ? second_->MemberHead : nullptr;
    // Walks both member lists side by side until both end or iThs rows exist. With 3 members
    // against 2 and iThs 4 there are 3 rows, the last with no right side.
    while ((a || b) && static_cast<int>(rows_.size()) < group_->iThs) {
      Row r;
      r.left = a ? a->pPlayer : nullptr;
      r.right = b ? b->pPlayer : nullptr;
      if (r.left && r.right) r.code = grid::PairCode(RoundResult(r.left), RoundResult(r.right));
      else if (r.left) r.code = grid::LeftOnlyCode(RoundResult(r.left));
      else if (r.right) r.code = grid::RightOnlyCode(RoundResult(r.right));
      rows_.push_back(r);
      if (a) a = a->next;
      if (b) b = b->next;
    }
    return;
  }
  for (player* p : {first_, second_})
    if (p && p->CurRival && data_) data_->LoadRivalScore(p->CurRival, 2);
  auto game = [](player* p, size_t i) -> RivalScore* {
    if (!p || !p->CurRival || p->CurRival->Games.size() <= i) return nullptr;
    auto it = p->CurRival->Games.begin();
    std::advance(it, i);
    return *it;
  };
  // Each entrant's first game goes into row 0 and its second into row 1, where the sides change
  // places. A code in row 1 is therefore the second entrant's view of the game.
  Row r1{first_, second_, game(first_, 0), game(second_, 0), 0};
  Row r2{second_, first_, game(second_, 1), game(first_, 1), 0};
  for (Row* r : {&r1, &r2})
    r->code = grid::GameCode(r->leftGame ? r->leftGame->result : 0,
                             r->rightGame ? r->rightGame->result : 0, r->left != nullptr,
                             r->right != nullptr);
  rows_ = {r1, r2};
}

// A two-game pairing adds up the group's game rates, a team match 2 for a win and 1 for a draw.
// Team codes 1, 3 and 6 give the first team 2 + 1 + 2 = 5 and the second 0 + 1 + 0 = 1.
void CResultsGrid::Totals(float& p1, float& p2) const {
  p1 = p2 = 0;
  if (!group_) return;
  const fGroup& g = *group_;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& r = rows_[i];
    float l = 0, rt = 0;
    if (twoGame_) {
      switch (r.code) {
        case GRID_LEFT_WINS: l = g.victory; rt = g.fail_h; break;
        case GRID_LEFT_LOSES: l = g.fail; rt = g.victory_h; break;
        case GRID_DRAW: l = g.deuce; rt = g.deuce_h; break;
        case GRID_LEFT_FORFEITS: rt = g.victory_h; break;
        case GRID_RIGHT_FORFEITS: l = g.victory; break;
        default: break;
      }
    } else {
      switch (r.code) {
        case GRID_LEFT_WINS:
        case GRID_RIGHT_FORFEITS: l = 2; break;
        case GRID_LEFT_LOSES:
        case GRID_LEFT_FORFEITS: rt = 2; break;
        case GRID_DRAW: l = rt = 1; break;
        default: break;
      }
    }
    if (!r.left) l = 0;
    if (!r.right) rt = 0;
    // In the second game of a pairing the second entrant sits on the left.
    const bool swapped = twoGame_ && i % 2 == 1;
    (swapped ? p2 : p1) += l;
    (swapped ? p1 : p2) += rt;
  }
}

// Compares the totals and pays victory_c, deuce_c or fail_c, except that a pairing with jusum 0
// takes its game totals over unchanged. Equal totals count as a draw only above 0; at 0 to 0 both
// get 0.
CResultsGrid::Points CResultsGrid::MatchPoints() const {
  Points out;
  out.shown1 = first_ != nullptr;
  out.shown2 = second_ != nullptr;
  if (!group_) return out;
  const fGroup& g = *group_;
  float p1, p2;
  Totals(p1, p2);
  if (twoGame_ && g.jusum == 0) {
    out.p1 = p1;
    out.p2 = p2;
    return out;
  }
  if (p1 > p2) {
    out.p1 = g.victory_c;
    out.p2 = g.fail_c;
  } else if (p2 > p1) {
    out.p1 = g.fail_c;
    out.p2 = g.victory_c;
  } else if (p1 == 0) {
    out.p1 = out.p2 = 0;
  } else {
    out.p1 = out.p2 = g.deuce_c;
    // Two boards, one won by each team, total 2 to 2; with CoachNo 1 the winner of board 1 then
    // gets deuce_c + 1 and the other deuce_c.
    if (!twoGame_ && g.Match.CoachNo == 1 && !rows_.empty()) {
      // The first board breaks the tie.
      if (rows_[0].code == GRID_LEFT_WINS) out.p1 += 1;
      else if (rows_[0].code == GRID_LEFT_LOSES) out.p2 += 1;
    }
  }
  return out;
}

// Runs two separate checks, first against the values the group can award and then against what the
// rows give, and collects a line for each that fails. The comparisons are exact, so a typed value
// must equal the rate itself.
std::string CResultsGrid::PointsDoubt(float box1, float box2) const {
  if (!group_) return std::string();
  const fGroup& g = *group_;
  bool decided = false;
  for (const Row& r : rows_) decided = decided || r.code != GRID_NONE;
  std::string doubt;
  // A two-game pairing that keeps game points has no fixed set of values.
  if (!(twoGame_ && g.jusum == 0)) {
    std::vector<float> allowed = {g.victory_c, g.deuce_c, g.fail_c};
    if (!twoGame_ && g.Match.CoachNo == 1) allowed.push_back(g.deuce_c + 1);
    if (!decided) allowed.push_back(0.0f);
    const bool shown[2] = {first_ != nullptr, second_ != nullptr};
    const float typed[2] = {box1, box2};
    for (int side = 0; side < 2; ++side) {
      if (!shown[side] || std::find(allowed.begin(), allowed.end(), typed[side]) != allowed.end()) continue;
      doubt += pf::Format(pf::LoadStr(kStrPointsNotOfGroup).c_str(), pf::FormatG(typed[side]).c_str(),
                          pf::FormatG(g.victory_c).c_str(), pf::FormatG(g.deuce_c).c_str(),
                          pf::FormatG(g.fail_c).c_str()) +
               "\n";
      break;
    }
  }
  if (decided) {
    const Points want = MatchPoints();
    if ((want.shown1 && want.p1 != box1) || (want.shown2 && want.p2 != box2))
      doubt += pf::Format(pf::LoadStr(kStrPointsAgainstBoards).c_str(), pf::FormatG(box1).c_str(),
                          pf::FormatG(box2).c_str(), pf::FormatG(want.p1).c_str(), pf::FormatG(want.p2).c_str()) +
               "\n";
  }
  if (!doubt.empty()) doubt += pf::LoadStr(kStrStoreAnyway);
  return doubt;
}

std::string CResultsGrid::PointsWithoutResult(float box1, float box2) const {
  for (const Row& r : rows_)
    if (r.code != GRID_NONE) return std::string();
  const bool typed = (first_ && box1 != 0.0f) || (second_ && box2 != 0.0f);
  if (!typed) return std::string();
  return pf::Format(pf::LoadStr(kStrPointsNeedBoards).c_str(), pf::FormatG(first_ ? box1 : 0.0f).c_str(),
                    pf::FormatG(second_ ? box2 : 0.0f).c_str());
}

std::string CResultsGrid::HeaderText(int col) const {
  // Columns 0 to 5 take entries 0, 1, 2, 3, 2, 1, so the titles to the right of the result mirror
  // those to the left.
  if (twoGame_) return col == 5 ? Field(67103, 1) : Field(67103, col == 4 ? 2 : col);
  static constexpr int kTeamField[] = {0, 2, 3, 4, 2, 3};
  return col >= 0 && col < 6 ? Field(110, kTeamField[col]) : std::string();
}

std::string CResultsGrid::SideCaption(int side) const {
  if (twoGame_) {
    // Black/white, red/black, white/black or first/second mover.
    static constexpr int kNames[4][2] = {{0, 2}, {1, 0}, {2, 0}, {3, 4}};
    const int naming = group_ && group_->bXhIco <= 3 ? group_->bXhIco : 0;
    return Field(63, kNames[naming][side]);
  }
  player* team = side == 0 ? first_ : second_;
  if (!team) return std::string();
  return pf::Format("%d %s", team->number, team->name.c_str());
}

int CResultsGrid::ColumnWidth(int col) const {
  static constexpr int kTeam[] = {40, 90, 54, 64, 90, 54};
  static constexpr int kTwo[] = {40, 44, 100, 64, 100, 44};
  if (col < 0 || col > 5) return 0;
  return twoGame_ ? kTwo[col] : kTeam[col];
}

std::string CResultsGrid::CellText(int row, int col) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return std::string();
  const Row& r = rows_[row];
  if (col == 0) return pf::Format("%d", row + 1);
  if (col == 3) return r.code >= 1 && r.code <= 6 ? Field(104, r.code - 1) : std::string();
  player* p = col < 3 ? r.left : r.right;
  if (!p) return std::string();
  if (twoGame_) {
    if (col == 1 || col == 5) return pf::Format("%d", p->number);
    return p->name;
  }
  if (col == 1 || col == 4) {
    // A '*' marks the member who moves first, unless the sides are named so.
    const bool first = p->CurRival && p->CurRival->order == 0 && group_ && group_->bXhIco != 3;
    return (first ? "*" : "") + p->name;
  }
  return Field(88, p->sex != 0 ? 0 : 1);
}

void CResultsGrid::SaveTeamMatch(float box1, float box2) {
  if (!group_) return;
  const fGroup& g = *group_;
  int codeSum = 0;
  float total1 = 0, total2 = 0;
  for (Row& r : rows_) {
    codeSum += r.code;
    Rival* lr = r.left ? r.left->CurRival : nullptr;
    Rival* rr = r.right ? r.right->CurRival : nullptr;
    if (lr) lr->result = 0;
    if (rr) rr->result = 0;
    GameWrite lw{}, rw{};
    if (CodeWrites(r.code, g, lw, rw)) {
      if (lr) {
        lr->result = lw.result;
        lr->score = lw.score;
      }
      if (rr) {
        rr->result = rw.result;
        rr->score = rw.score;
      }
    }
    if (lr) total1 += lr->score;
    if (rr) total2 += rr->score;
  }
  Rival* t1 = first_ ? first_->CurRival : nullptr;
  Rival* t2 = second_ ? second_->CurRival : nullptr;
  // Match points without any board result would count in the standings
  // while the match shows no result: they are stored only with one.
  if (codeSum < 1) box1 = box2 = 0.0f;
  if (t1) {
    t1->jf = total1;
    t1->score = box1;
  }
  if (t2) {
    t2->jf = total2;
    t2->score = box2;
  }
  unsigned char res1 = 0, res2 = 0;
  if (codeSum >= 1) {
    // The boards decide the match, unless match points other than theirs
    // were confirmed: then those are the match's result, so that the win,
    // draw and loss counts and the tie-breaks built on them count what the
    // match points say.
    const Points want = MatchPoints();
    const bool typed = (want.shown1 && want.p1 != box1) || (want.shown2 && want.p2 != box2);
    const float a = typed ? box1 : total1, b = typed ? box2 : total2;
    // Each side gets its own view: 1 above the other, 2 below it, 3 when level. Totals of 5 and 3
    // with the boxes unchanged give 1 and 2.
    res1 = a > b ? 1 : a < b ? 2 : 3;
    res2 = b > a ? 1 : b < a ? 2 : 3;
  }
  if (t1) t1->result = res1;
  if (t2) t2->result = res2;
}

// Adds one side of one game to the running sums in jf, warning and rival, which the caller must
// have set to 0 before the first game. `game` is a reference, so a newly created game also lands
// in the grid row, while the round record's list holds it.
void CResultsGrid::SetSideGame(player* p, RivalScore*& game, int row, short order,
                               unsigned char result, float score, bool forfeit) {
  if (!p || !p->CurRival) return;
  Rival* rv = p->CurRival;
  if (!game) {
    game = new RivalScore;
    game->RivalId = rv->id;
    game->jcSum = static_cast<short>(row % 2);
    game->order = order;
    rv->Games.AddTail(game);
  }
  game->result = result;
  game->score = score;
  rv->jf += score;
  if (forfeit) rv->warning++;
  rv->rival++;  // games with a result, while the games are saved
}

// A row without a code writes no game, and so is missing from the count by which SaveMultibureau
// detects an unfinished pairing.
void CResultsGrid::SaveMultibureauItem(int row) {
  if (!group_ || row < 0 || row >= static_cast<int>(rows_.size())) return;
  Row& r = rows_[row];
  GameWrite lw{}, rw{};
  if (!CodeWrites(r.code, *group_, lw, rw)) return;
  SetSideGame(r.left, r.leftGame, row, 0, lw.result, lw.score, lw.forfeit);
  SetSideGame(r.right, r.rightGame, row, 1, rw.result, rw.score, rw.forfeit);
}

// The order is fixed: reset the sums, write the games, store them, free them, then judge the match
// from what the round records kept. The winner follows from the match points in the boxes, not
// from the game sum in jf.
int CResultsGrid::SaveMultibureau(float box1, float box2) {
  Rival* r1 = first_ ? first_->CurRival : nullptr;
  Rival* r2 = second_ ? second_->CurRival : nullptr;
  for (Rival* r : {r1, r2}) {
    if (!r) continue;
    r->jf = 0;
    r->warning = 0;
    r->score = 0;
    r->result = 0;
    r->rival = (!first_ || !second_) ? 1 : 0;
  }
  // With a missing entrant the lone one already counts its bye; its games
  // count from 0 all the same.
  unsigned short base1 = r1 ? r1->rival : 0, base2 = r2 ? r2->rival : 0;
  if (r1) r1->rival = 0;
  if (r2) r2->rival = 0;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) SaveMultibureauItem(i);
  const int games1 = r1 ? r1->rival : 0, games2 = r2 ? r2->rival : 0;
  if (r1) r1->rival = base1;
  if (r2) r2->rival = base2;

  // Every game row goes to the file at once; a failure leaves the file as
  // it was (the database object reports it).
  if (data_ && data_->pDateBise) {
    CDbTransaction tx(*data_->pDateBise);
    bool ok = tx.Active();
    for (Rival* r : {r1, r2})
      if (r)
        for (RivalScore* s : r->Games)
          if (ok) ok = data_->SaveRivalScore(s);
    if (ok) tx.Commit();
  }
  // From here on no game may be touched; jf, warning and the counts already hold what the code
  // below needs.
  FreeGames();

  if (r1) r1->score = box1;
  if (r2) r2->score = box2;
  if (!r1 || !r2) {
    Rival* lone = r1 ? r1 : r2;
    if (!lone) return 1;
    // A lone entrant loses its bye only by forfeiting both games.
    if (lone->warning >= 2) {
      lone->score = 0;
      lone->result = RESULT_FORFEITED;
    } else {
      lone->rival = 1;
      lone->result = RESULT_WIN;
    }
    return 1;
  }
  // Example: the first entrant forfeits both games, code 5 in row 0 and code 6 in row 1, where it
  // sits on the right. Its warning reaches 2, and with 0 in its box it is out; the second entrant
  // has no warning and takes the win.
  const bool out1 = r1->warning >= 2 && r1->score == 0;
  const bool out2 = r2->warning >= 2 && r2->score == 0;
  if (out1 || out2) {
    r1->rival = r2->rival = 0;
    if (out1) {
      r1->result = RESULT_FORFEITED;
      r2->rival = 2;
    }
    if (out2) {
      r2->result = RESULT_FORFEITED;
      r1->rival = 2;
    }
    // The opponent who forfeited no game won the match.
    if (out1 && !out2 && r2->warning == 0) r2->result = RESULT_WIN;
    if (out2 && !out1 && r1->warning == 0) r1->result = RESULT_WIN;
    return 1;
  }
  r1->rival = r2->rival = 0;
  // The results were reset to 0 at the start, so a pairing with only one game entered, counts 1
  // and 1, leaves without a result and returns 0.
  if (games1 < 2 || games2 < 2) {
    // An unfinished pairing keeps its games but counts no match points yet.
    r1->score = r2->score = 0.0f;
    return 0;
  }
  r1->result = r1->score > r2->score ? 1 : r1->score < r2->score ? 2 : 3;
  r2->result = r2->score > r1->score ? 1 : r2->score < r1->score ? 2 : 3;
  return 1;
}

void CResultsGrid::FreeGames() {
  // Each entrant sits on the left in one of the two rows, so clearing the left records' lists
  // reaches both. The row pointers become null as well because they point into those lists; a
  // second call finds the lists empty.
  if (twoGame_)
    for (Row& r : rows_) {
      if (r.left && r.left->CurRival) r.left->CurRival->ClearGames();
      r.leftGame = r.rightGame = nullptr;
    }
  for (Row& r : rows_) r.leftGame = r.rightGame = nullptr;
}
