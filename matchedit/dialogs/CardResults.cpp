/*
 * Turns the box choices of a card-game table into points and round records, and keeps the deals of
 * a table that plays several. For a single result, Compute looks the level difference up in the
 * group's scoring lists and Write stores the choices with those points, while ChoiceOf reads a
 * record back into a choice. For deals, BuildDeals makes an editable list from the loaded game
 * rows, FirstUndecided checks it and SaveDeals stores it. A played Rival's warning carries the
 * level reached, so reading and writing must change together.
 */
#include "CardResults.h"

#include <cstdlib>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"

namespace pk {

// With rows 0 to 3 in order, a difference of 5 falls to row 3: the last row covers what the table
// does not list.
const stuctPk_Score* RowFor(const stuctPk_Score* head, int diff) {
  const stuctPk_Score* last = nullptr;
  for (const stuctPk_Score* s = head; s; s = s->next) {
    if (s->Ordinal == diff) return s;
    last = s;
  }
  return last;
}

namespace {
// Choice 1 is level 2 and choice 14 is level 15; 0, a win and a forfeit carry no level and give 0.
int LevelOf(int choice) { return choice >= 1 && choice <= 14 ? choice + 1 : 0; }
}  // namespace

Points Compute(const stuctPk_ScoreGrade& g, Mode mode, int left, int right) {
  Points p;
  if (mode == kLeftOnly) {
    if (left == kAloneWin) {
      p.leftMatch = g.ByeToopScore;
      p.leftLevel = g.ByeScore;
    }
    return p;
  }
  if (mode == kRightOnly) {
    if (right == kAloneWin) {
      p.rightMatch = g.ByeToopScore;
      p.rightLevel = g.ByeScore;
    }
    return p;
  }
  const bool special = left >= kWin || right >= kWin;
  // Once either side has a win or forfeit, no levels are compared. The winner takes the fixed
  // forfeit points and a forfeiting side keeps 0, so two forfeits end 0 to 0.
  if (special) {
    if (left == kWin) {
      p.leftMatch = g.ForfeitToopScore;
      p.leftLevel = g.ForfeitScore;
    }
    if (right == kWin) {
      p.rightMatch = g.ForfeitToopScore;
      p.rightLevel = g.ForfeitScore;
    }
    return p;
  }
  const int l = LevelOf(left), r = LevelOf(right);
  // Left choice 9 against right choice 4 is level 10 against 5: the row for 5 applies, with
  // Victory to the left and Fail to the right.
  const int diff = std::abs(l - r);
  const bool leftWins = l > r;  // equal levels count the right as the winner
  const stuctPk_Score* std = RowFor(g.StandardHead, diff);
  const stuctPk_Score* team = RowFor(g.ToopScoreHead, diff);
  const float winLevel = std ? std->Victory : 0, loseLevel = std ? std->Fail : 0;
  const float winMatch = team ? team->Victory : 0, loseMatch = team ? team->Fail : 0;
  // A side without a level stays at 0 points even though the other is scored against level 0.
  if (l) {
    p.leftLevel = leftWins ? winLevel : loseLevel;
    p.leftMatch = leftWins ? winMatch : loseMatch;
  }
  if (r) {
    p.rightLevel = leftWins ? loseLevel : winLevel;
    p.rightMatch = leftWins ? loseMatch : winMatch;
  }
  return p;
}

void Couple(int changed, int& other) {
  // An other side already at a win or forfeit is left alone, so both can be set to forfeit.
  if (changed == kForfeit && other < kWin) other = kWin;
  else if (changed == kWin && other < kWin) other = kForfeit;
  else if (changed <= 14 && other >= kWin) other = 0;
}

int ChoiceOf(const Rival* r, bool alone) {
  if (!r) return 0;
  if (alone) return r->result == 0 ? kAloneUnknown : r->result == 1 ? kAloneWin : kAloneForfeit;
  if (r->result == RESULT_FORFEITED) return kForfeit;
  // rival 2 is tested as well because a forfeit win may carry ForfeitJs in warning; with 3 there
  // it would otherwise be read as choice 2.
  if (r->result == RESULT_WIN && (r->warning == 0 || r->rival == 2)) return kWin;
  return r->warning < 2 ? 0 : r->warning - 1;
}

void Write(const stuctPk_ScoreGrade& g, Mode mode, int left, int right, const Points& p, Rival* l,
           Rival* r) {
  auto alone = [&](Rival* rv, int choice, float match, float level) {
    if (!rv) return;
    rv->score = match;
    rv->jf = level;
    rv->warning = 0;
    rv->rival = 1;
    if (choice == kAloneWin) {
      rv->result = RESULT_WIN;
      rv->warning = static_cast<unsigned char>(g.ByeJs);
    } else {
      rv->result = choice == kAloneForfeit ? RESULT_FORFEITED : RESULT_NONE;
    }
  };
  if (mode == kLeftOnly) return alone(l, left, p.leftMatch, p.leftLevel);
  if (mode == kRightOnly) return alone(r, right, p.rightMatch, p.rightLevel);
  // Nothing entered on either side is no result rather than a draw.
  const bool nothing = left == 0 && right == 0;
  auto side = [&](Rival* rv, int mine, int theirs, float match, float level, float otherMatch) {
    if (!rv) return;
    rv->score = match;
    rv->jf = level;
    rv->warning = 0;
    rv->rival = theirs == kForfeit ? 2 : 0;
    if (mine == kForfeit) {
      rv->result = RESULT_FORFEITED;
    } else if (mine == kWin) {
      rv->result = RESULT_WIN;
      if (theirs == kForfeit) rv->warning = static_cast<unsigned char>(g.ForfeitJs);
    } else {
      rv->warning = static_cast<unsigned char>(LevelOf(mine));
      // Match points decide, not levels: equal match points are a draw even if the levels differ.
      rv->result = nothing ? RESULT_NONE
                   : match > otherMatch ? RESULT_WIN
                   : match < otherMatch ? RESULT_LOSS
                                        : RESULT_DRAW;
    }
  };
  side(l, left, right, p.leftMatch, p.leftLevel, p.rightMatch);
  side(r, right, left, p.rightMatch, p.rightLevel, p.leftMatch);
}

namespace {
RivalScore* GameOf(const Rival* r, int deal) {
  if (!r) return nullptr;
  for (RivalScore* s : r->Games)
    if (s->jcSum == deal) return s;
  return nullptr;
}
}  // namespace

std::vector<Deal> BuildDeals(const Rival* left, const Rival* right, int count, bool hasRight) {
  std::vector<Deal> out;
  const int level = left ? left->warning : 0;
  for (int i = 0; i < count; ++i) {
    Deal d;
    d.number = i + 1;
    // With 4 deals and level 3 the serials run from 9 to 12.
    d.serial = count * (level - 1) + i + 1;
    const RivalScore* l = GameOf(left, i);
    const RivalScore* r = GameOf(right, i);
    // The winner's row, result 1, carries the levels as its score; without one on either side a
    // deal between two teams stays undecided.
    if (l && l->result == 1) {
      d.winner = 1;
      d.levels = static_cast<unsigned char>(l->score);
    } else if (r && r->result == 1) {
      d.winner = 2;
      d.levels = static_cast<unsigned char>(r->score);
    } else if (!hasRight) {
      d.winner = 1;
    }
    out.push_back(d);
  }
  return out;
}

int FirstUndecided(const std::vector<Deal>& deals) {
  for (size_t i = 0; i < deals.size(); ++i)
    if (deals[i].winner == 0 || deals[i].levels == 0) return static_cast<int>(i);
  return -1;
}

bool SaveDeals(CMainDataSever& m, player* left, player* right, const std::vector<Deal>& deals) {
  if (!m.pDateBise) return false;
  Rival* lr = left ? left->CurRival : nullptr;
  Rival* rr = right ? right->CurRival : nullptr;
  CDbTransaction tx(*m.pDateBise);
  bool ok = tx.Active();
  float totals[2] = {0, 0};
  int counted = 0;
  // New rows get their ids only once the whole set is stored.
  std::vector<std::pair<Rival*, RivalScore*>> created;
  // Stores one side's row of a deal, overwriting an existing row or building a new one. Once a
  // save has failed, later calls do nothing; a row whose own save failed gets its old content
  // back.
  auto row = [&](Rival* rv, int deal, short order, unsigned char result, float score, int serial) {
    if (!rv || !ok) return;
    RivalScore* s = GameOf(rv, deal);
    RivalScore temp;
    RivalScore* target = s ? s : &temp;
    RivalScore before = s ? *s : RivalScore{};
    if (!s) target->RivalId = rv->id;
    target->jcSum = static_cast<short>(deal);
    target->order = order;
    target->result = result;
    target->score = score;
    target->warning = static_cast<unsigned char>(serial);
    ok = m.SaveRivalScore(target);
    if (!ok) {
      if (s) *s = before;
      return;
    }
    if (!s) {
      // The copy belongs to `created` until the commit; it is then handed to Games, or deleted on
      // failure.
      auto* made = new RivalScore(*target);
      created.push_back({rv, made});
    }
  };
  for (size_t j = 0; j < deals.size() && ok; ++j) {
    const Deal& d = deals[j];
    const int jc = static_cast<int>(j);
    if (d.winner == 1) {
      row(lr, jc, 0, 1, d.levels, d.serial);
      row(rr, jc, 1, 2, 0, d.serial);
      totals[0] += d.levels;
      ++counted;
    } else if (d.winner == 2) {
      row(lr, jc, 0, 2, 0, d.serial);
      row(rr, jc, 1, 1, d.levels, d.serial);
      totals[1] += d.levels;
      ++counted;
    } else {
      row(lr, jc, 0, 0, 0, d.serial);
      row(rr, jc, 1, 0, 0, d.serial);
    }
  }
  const bool all = counted == static_cast<int>(deals.size());
  float oldScore[2] = {lr ? lr->score : 0, rr ? rr->score : 0};
  unsigned char oldResult[2] = {static_cast<unsigned char>(lr ? lr->result : 0),
                                static_cast<unsigned char>(rr ? rr->result : 0)};
  unsigned short oldRival[2] = {static_cast<unsigned short>(lr ? lr->rival : 0),
                                static_cast<unsigned short>(rr ? rr->rival : 0)};
  Rival* rv[2] = {lr, rr};
  for (int i = 0; i < 2; ++i) {
    if (!rv[i]) continue;
    rv[i]->score = all ? totals[i] : 0;
    const float other = totals[1 - i];
    // Totals of 5 and 3 give results 1 and 2, equal totals give 3. A single undecided deal sets
    // both score and result to 0.
    rv[i]->result = !all ? 0 : totals[i] > other ? 1 : totals[i] < other ? 2 : 3;
    // The deals were played: a forfeit the table held before leaves no
    // walkover mark on either side.
    if (lr && rr) rv[i]->rival = 0;
  }
  // Both teams are saved inside the transaction of the deal rows, and a failure skips the commit.
  if (ok && left) ok = m.SavePlay(left, 0) != 0;
  if (ok && right) ok = m.SavePlay(right, 0) != 0;
  if (ok) ok = tx.Commit() != 0;
  if (!ok) {
    // The file is as it was; so are the records.
    for (int i = 0; i < 2; ++i)
      if (rv[i]) {
        rv[i]->score = oldScore[i];
        rv[i]->result = oldResult[i];
        rv[i]->rival = oldRival[i];
      }
    for (auto& c : created) delete c.second;
    return false;
  }
  for (auto& c : created) c.first->Games.AddTail(c.second);
  return true;
}

}  // namespace pk
