// Results and seat changes made on the desks. Each command is one
// transaction: when a save fails, the file and the records in memory stay as
// they were before the command.
#include <algorithm>
#include <optional>

#include "UpdateMesDlg.h"
#include "datastore/DateBise.h"
#include "pairboard/ArrangPlay.h"
#include "pairboard/BoardDialogs.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {

// Numbers of texts in the string table. 64609 is also the entry for the clear code in kCodeWords,
// so both routes to a clear show the same word.
enum : int {
  kStrClearCaption = 64609,
  kStrClearDesk = 71812,
  kStrResultsGo = 72110,
  kStrEnteredLine = 72111,
  kStrResultsGoAsk = 72112,
  kStrSwapFinishedRound = 72113,
  kStrOrderTakesResults = 72140,
  kStrEditCommand = 64612,
};

// The menu's word of each result code.
constexpr int kCodeWords[9] = {0, 64604, 64605, 64606, 64611, 64609, 64607, 64608, 64610};

// Zeroes the game rows of one round record but keeps the rows. The parameter is the record's id.
const char* kResetGames =
    "UPDATE [RivalScore] SET [order]=0,[result]=0,[score]=0,[score1]=0,[score2]=0 WHERE((RivalId=?))";

// The round records a command may change, as they were before it.
class RivalBackup {
 public:
  // Call this before changing the record. A record already held is skipped, so its first and
  // oldest values stay, and commands may add the same entrant again without harm. An entrant
  // without a round record is ignored.
  void Add(player* p) {
    if (!p || !p->CurRival) return;
    for (const auto& e : items_)
      if (e.first == p->CurRival) return;
    Fields f;
    const Rival* r = p->CurRival;
    f.id = r->id;
    f.Seat = r->Seat;
    f.rival = r->rival;
    f.integral = r->integral;
    f.jf = r->jf;
    f.order = r->order;
    f.result = r->result;
    f.warning = r->warning;
    f.score = r->score;
    f.move = r->move;
    f.compositor = r->compositor;
    items_.emplace_back(p->CurRival, f);
  }
  // A team record with its members.
  void AddWithMembers(player* p) {
    Add(p);
    if (p)
      for (diskplaer* m = p->MemberHead; m; m = m->next) Add(m->pPlayer);
  }
  // Puts back only the fields copied by Add. Game lists, seat links and fields of the player
  // himself are not covered, so a command that changes those before its commit has to undo them
  // itself.
  void Restore() {
    for (auto& [r, f] : items_) {
      r->id = f.id;
      r->Seat = f.Seat;
      r->rival = f.rival;
      r->integral = f.integral;
      r->jf = f.jf;
      r->order = f.order;
      r->result = f.result;
      r->warning = f.warning;
      r->score = f.score;
      r->move = f.move;
      r->compositor = f.compositor;
    }
  }

 private:
  struct Fields {
    int id;
    int Seat;
    unsigned short rival;
    float integral, jf;
    short order;
    unsigned char result, warning;
    float score;
    unsigned char move;
    int compositor;
  };
  // The records are pointed to, not owned, and must stay alive until the command has ended.
  std::vector<std::pair<Rival*, Fields>> items_;
};

// The points a result earns at a seat.
float PointsOf(const fGroup* g, const player* p, const Rival* r) {
  // No group or no round record earns 0. A team uses the _c values whatever its order; a single
  // player uses the _h values when his order is not 0.
  if (!g || !r) return 0.0f;
  const bool team = p->iType == 1;
  const bool second = r->order != 0;
  switch (r->result) {
    case RESULT_WIN: return team ? g->victory_c : second ? g->victory_h : g->victory;
    case RESULT_LOSS: return team ? g->fail_c : second ? g->fail_h : g->fail;
    case RESULT_DRAW: return team ? g->deuce_c : second ? g->deuce_h : g->deuce;
    // Withdrawn, forfeited, sitting out and no result all earn nothing here.
    default: return 0.0f;
  }
}

// SetResult keeps such a mark when a result is entered for the other side, and uses it to set the
// rival marks.
bool Unplayed(int result) { return result == RESULT_WITHDRAWN || result == RESULT_FORFEITED; }

// A result the organiser entered (or a forfeit, a withdrawal), as opposed to
// none or sitting the round out.
bool Entered(int result) { return result != RESULT_NONE && result != RESULT_OUT; }

// The menu's word for a stored result.
std::string ResultWord(int result) {
  // Takes the stored result, while kCodeWords takes the command code. A value without a word of
  // its own is shown as its number.
  switch (result) {
    case RESULT_WIN: return pf::LoadStr(64604);
    case RESULT_LOSS: return pf::LoadStr(64605);
    case RESULT_DRAW: return pf::LoadStr(64606);
    case RESULT_WITHDRAWN: return pf::LoadStr(64611);
    case RESULT_FORFEITED: return pf::LoadStr(64610);
    default: return pf::Format("%d", result);
  }
}

// Ends a command's transaction: commits when every save succeeded, else rolls
// the file back and puts the round records back as they were. True when the
// command stands.
bool Finish(CDbTransaction& tx, RivalBackup& backup, bool ok) {
  // A commit is tried only when every save succeeded, and a failed commit is treated like a failed
  // save. Restore covers the round records alone; the callers reverse their other changes in
  // memory when this returns false.
  if (ok) ok = tx.Commit() != 0;
  if (!ok) {
    tx.Rollback();
    backup.Restore();
  }
  return ok;
}

}  // namespace

// Mode 2 writes only the round record and fails when there is none. Any other mode writes the
// player first and then the round record, if he has one. It opens no transaction, so the caller's
// decides whether the writes stand.
bool CArrangPlay::SaveEntrant(player* p, int mode) {
  if (!p || !pData) return false;
  // The round record is written on its own, so that a failure of it is seen:
  // a whole-record save reports success when only its round row failed.
  if (mode == 2) return p->CurRival && pData->SaveRival(p, p->CurRival);
  if (!pData->SavePlay(p, 1)) return false;
  return !p->CurRival || pData->SaveRival(p, p->CurRival);
}

// Finds the team by name and counts the player's place in its member list from 1. Team number 2
// and third place give "B3". An unknown team or a player missing from its list gives an empty
// text, and the callers then show the player's number.
std::string CArrangPlay::TeamLabel(const player* p) const {
  if (!pData || !p) return "";
  for (player* t = pData->TroopHead; t; t = t->next) {
    if (t->name != p->troop) continue;
    int pos = 0;
    for (diskplaer* m = t->MemberHead; m; m = m->next) {
      ++pos;
      if (m->pPlayer == p) return pf::Format("%c%d", t->number + 64, pos);
    }
    return "";
  }
  return "";
}

// Tells how many boards, deals or games the desk has, how many are entered, and the points so far
// of its first two seats. SetResult refuses a direct result while entered is above 0. No desk, no
// group or a plain single game leaves it all at zero.
CArrangPlay::TableGames CArrangPlay::GamesOf(DeskItem* desk) {
  TableGames out;
  const fGroup* g = Group();
  if (!desk || !g) return out;
  // A team desk plays its match on its members' boards: the match result
  // follows from the boards entered.
  if (!IndividualLayout() && g->ToopType == 1 && g->BpType != 6) {
    for (int i = 0; i < 2 && i < desk->SeatCount(); ++i) {
      player* team = desk->SeatPlayer(i);
      if (!team) continue;
      int boards = 0, entered = 0;
      for (diskplaer* m = team->MemberHead; m; m = m->next) {
        const Rival* r = m->pPlayer ? m->pPlayer->CurRival : nullptr;
        if (!r) continue;
        ++boards;
        if (Entered(r->result)) {
          ++entered;
          out.points[i] += r->score;
        }
      }
      // Both teams hold a record of the same boards, so the larger figure is taken and not the
      // sum: 3 entered on one side and 2 on the other count as 3.
      out.count = std::max(out.count, boards);
      out.entered = std::max(out.entered, entered);
    }
    return out;
  }
  out.count = g->BpType == 6 ? g->Match.pkScore + 1 : MultiGame() ? 2 : 0;
  if (!out.count) return out;
  // Marks the games already counted. When both seats hold a result for game 0 it raises entered
  // once, while each seat still adds its own points.
  std::vector<bool> seen(static_cast<size_t>(out.count), false);
  for (int i = 0; i < 2 && i < desk->SeatCount(); ++i) {
    player* p = desk->SeatPlayer(i);
    Rival* r = p ? p->CurRival : nullptr;
    if (!r) continue;
    // The games are read before the loop below goes through them, as the list in memory may not
    // have been filled yet.
    pData->LoadRivalScore(r, static_cast<unsigned short>(out.count));
    for (const RivalScore* x : r->Games) {
      // The game index must lie inside seen, which has count entries; records outside that range
      // are passed over.
      if (x->result == RESULT_NONE || x->jcSum < 0 || x->jcSum >= out.count) continue;
      if (!seen[static_cast<size_t>(x->jcSum)]) {
        seen[static_cast<size_t>(x->jcSum)] = true;
        ++out.entered;
      }
      out.points[i] += x->score;
    }
  }
  return out;
}

// Gives one line ending in a line break, or an empty text when there is nothing to lose. Callers
// can therefore join the lines of all seats and take an empty sum to mean that no question about
// lost results is needed.
std::string CArrangPlay::EnteredLine(const DeskItem* desk, const player* p) const {
  if (!desk || !p || !p->CurRival || !Entered(p->CurRival->result)) return "";
  const fGroup* g = Group();
  std::string label = g && g->BpType == 5 ? TeamLabel(p) : "";
  if (label.empty()) label = pf::Format("%d", p->number);
  return pf::Format(pf::LoadStr(kStrEnteredLine).c_str(), desk->d.number, label.c_str(), p->name.c_str(),
                    ResultWord(p->CurRival->result).c_str()) +
         "\n";
}

bool CArrangPlay::AskResultsGo(int command, const std::string& lines, const std::string& lead) const {
  // With nothing to lose there is no question and the command goes on, even when a lead was
  // passed.
  if (lines.empty()) return true;
  const int round = pData ? pData->CurBout : 0;
  const std::string word = pf::LoadStr(command);
  std::string text = lead.empty() ? "" : lead + "\n\n";
  text += pf::Format(pf::LoadStr(kStrResultsGo).c_str(), word.c_str(), round, lines.c_str());
  text += pf::LoadStr(kStrResultsGoAsk);
  // The second button is the default, so a hasty Enter keeps the results.
  return ui::MessageBox(text, word, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
}

// Gives the chosen seat a result and derives the one across from it. The order is: refusals,
// questions, changes in memory, saves, commit. Returns 1 only when the result is stored; seat
// counts from 1. With asked set the caller has already put the question, and none about a loss or
// an entry appears here.
int CArrangPlay::SetResult(DeskItem* desk, int seat, int code, bool asked) {
  // For each code, first the stored result of the chosen seat, then the one for the others at the
  // desk. Code 1 gives 1 and 2, a win against a loss; code 3 gives 3 to both; code 4 gives 4 to
  // the chosen seat and 1 opposite.
  static constexpr unsigned char kValues[9][2] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {4, 1},
                                                  {0, 0}, {1, 1}, {2, 2}, {6, 1}};
  fGroup* g = Group();
  if (!desk || !g || !pData->pDateBise || code < 1 || code > 8 || seat < 1) return 0;
  // The pair sitting out a card round plays no deal and takes no result;
  // only a clear (of what an older file may hold) goes through.
  if (code != CODE_CLEAR && SitOutDesk(desk)) return 0;
  player* chosen = desk->SeatPlayer(seat - 1);
  if (!chosen || !chosen->CurRival) return 0;
  // A table played in deals or games takes its result from them: a result
  // given over entered ones would stand beside games that say otherwise, on
  // the desk, the sheets and in the standings.
  if (code != CODE_CLEAR) {
    // Checked before any question, so the organiser is not asked to confirm something that will be
    // refused. A clear skips this check.
    if (const TableGames t = GamesOf(desk); t.entered > 0) {
      ui::MessageBox(pf::Format(pf::LoadStr(g->BpType == 6 ? 71933 : 71080).c_str(), desk->d.number, t.entered,
                                pf::FormatG(t.points[0]).c_str(), pf::FormatG(t.points[1]).c_str(),
                                pf::LoadStr(kCodeWords[code]).c_str()),
                     "", MB_OK | MB_ICONWARNING);
      return 0;
    }
  }

  // The chosen seat's partner at its table.
  const int chosenIdx = seat - 1;
  player* opp = nullptr;
  for (int i = 0; i < seatCount && !opp; ++i) {
    // At a desk of four, seats 0 and 1 form one table and 2 and 3 the other. For seat 3 the index
    // is 2, and 2 / 2 = 1 leaves only index 3 as partner.
    if (i == chosenIdx || (seatCount == 4 && i / 2 != chosenIdx / 2)) continue;
    player* p = desk->SeatPlayer(i);
    if (p && p->CurRival) opp = p;
  }
  // Works out a seat's new result without storing it, so the question about lost results and the
  // later change follow the same rule. It reads only that seat's own old result, so the order in
  // which seats are changed does not matter.
  auto after = [&](const player* p) -> unsigned char {
    const Rival* r = p->CurRival;
    if (p == chosen) return kValues[code][0];
    // A side that withdrew or forfeited keeps that mark when the other side is given a win, loss,
    // draw, withdrawal or forfeit. The remaining codes overwrite it.
    if ((code <= CODE_WITHDRAW || code == CODE_FORFEIT) && Unplayed(r->result)) return r->result;
    return kValues[code][1];
  };

  // A result entered before goes only when the organiser says so, whatever
  // the confirmation of entering a result is set to: that one is about a
  // result given, this one about a result lost.
  std::string lost;
  // Only results that would change are listed, so entering the same result again raises no warning
  // about a loss.
  for (int i = 0; i < seatCount && !asked; ++i)
    if (player* p = desk->SeatPlayer(i); p && p->CurRival && Entered(p->CurRival->result) &&
                                         after(p) != p->CurRival->result)
      lost += EnteredLine(desk, p);
  if (!lost.empty()) {
    if (!AskResultsGo(kCodeWords[code], lost)) return 0;
  } else if (code >= CODE_WIN && code <= CODE_DRAW && !asked) {
    const std::string ini = CMainDataSever::SettingsFile();
    // The confirmation is on unless the setting says otherwise, since a missing entry reads as 1.
    if (GetPrivateProfileInt("SysParameter", "PairBoardUpdta", 1, ini) > 0) {
      // The loss is named as the menu names it.
      const std::string word = pf::LoadStr(code == CODE_WIN ? 32783 : code == CODE_LOSS ? 64605 : 32793);
      std::string text;
      if (g->BpType == 5) {
        std::string label = TeamLabel(chosen);
        if (label.empty()) label = pf::Format("%d", chosen->number);
        text = pf::Format(pf::LoadStr(62539).c_str(), label.c_str(), chosen->name.c_str(), word.c_str());
      } else {
        text = pf::Format(pf::LoadStr(62538).c_str(), chosen->number, chosen->name.c_str(), word.c_str());
      }
      bool dontAsk = false;
      if (RunUpdateMesDlg(text, dontAsk, owner) != IDOK) return 0;
      // Reached only after OK, so cancelling the dialog does not switch off later confirmations.
      if (dontAsk) WritePrivateProfileString("SysParameter", "PairBoardUpdta", "0", ini);
    }
  }

  // Opened after the questions, so no transaction stays open while a dialog waits for an answer.
  CDbTransaction tx(*pData->pDateBise);
  if (!tx.Active()) return 0;
  RivalBackup backup;
  std::vector<player*> toSave;
  bool ok = true;
  for (int i = 0; i < seatCount; ++i) {
    player* p = desk->SeatPlayer(i);
    if (!p || !p->CurRival) continue;
    // The copy has to come before the first change to the record or its members.
    backup.AddWithMembers(p);
    Rival* r = p->CurRival;
    r->result = after(p);
    r->score = PointsOf(g, p, r);
    // Withdrawal, clear and the codes above them apply to the whole team, so the members take its
    // result and score. A win, loss or draw leaves the members' records alone.
    if (code >= CODE_WITHDRAW) {
      if (code == CODE_CLEAR) r->warning = 0;
      for (diskplaer* m = p->MemberHead; m; m = m->next) {
        player* mem = m->pPlayer;
        if (!mem || !mem->CurRival) continue;
        mem->CurRival->result = r->result;
        mem->CurRival->score = r->score;
        if (code == CODE_CLEAR) mem->CurRival->warning = 0;
        toSave.push_back(mem);
      }
    }
    toSave.push_back(p);
  }

  // Byes and walkovers.
  Rival* cr = chosen->CurRival;
  if (opp) {
    // Both marks start from 0 and are then set by who did not play. If only the chosen side is
    // out, its opponent gets 2; if both are out, both get 2; a chosen side that is out without an
    // opponent gets 1.
    cr->rival = 0;
    opp->CurRival->rival = 0;
  }
  if (Unplayed(cr->result)) {
    if (opp) opp->CurRival->rival = 2;
    else cr->rival = 1;
  }
  if (opp && Unplayed(opp->CurRival->result)) cr->rival = 2;

  // Card-game teams: a forfeiting team scores nothing, its opponent the
  // standard's forfeit values; the first two members follow their team.
  if ((g->ToopType == 2 || g->ToopType == 3) && (code == CODE_WITHDRAW || code == CODE_FORFEIT) &&
      chosen->iType == 1) {
    // Hands the team's result to its first two members. Their score is taken from the team's jf
    // and not from its score, so this must run after the values of both teams are final.
    auto passOn = [&](player* team) {
      int n = 0;
      for (diskplaer* m = team->MemberHead; m && n < 2; m = m->next, ++n) {
        player* mem = m->pPlayer;
        if (!mem || !mem->CurRival) continue;
        mem->CurRival->result = team->CurRival->result;
        mem->CurRival->score = team->CurRival->jf;
        mem->CurRival->rival = team->CurRival->rival;
        // The member may already be in the list from the loop above. Saving starts only after all
        // changes, so both writes carry the final values.
        toSave.push_back(mem);
      }
    };
    cr->jf = 0.0f;
    cr->score = 0.0f;
    cr->warning = 0;
    if (opp) {
      // An opponent that did not play either gets no forfeit values.
      if (!Unplayed(opp->CurRival->result)) {
        opp->CurRival->jf = pData->PkScoreGrade.ForfeitScore;
        opp->CurRival->score = pData->PkScoreGrade.ForfeitToopScore;
        opp->CurRival->warning = 0;
      }
      passOn(opp);
    }
    passOn(chosen);
  }

  // After the first failed save nothing more is written, and Finish undoes the whole command.
  for (player* p : toSave)
    if (ok && !SaveEntrant(p, 0)) ok = false;
  if (!Finish(tx, backup, ok)) return 0;
  DrawDesk(desk);
  RenderDeskLayer();
  return 1;
}

// Clears a desk in one of two ways. A desk with deals or games is cleared for all seats here,
// together with its game rows; a plain desk needs an occupied seat and is passed on to SetResult.
int CArrangPlay::ClearDesk(DeskItem* desk, int seat) {
  fGroup* g = Group();
  if (!desk || !g || !pData->pDateBise) return 0;
  const bool games = g->BpType == 6 || MultiGame();
  if (!games && !(seat >= 1 && desk->SeatPlayer(seat - 1))) return 0;
  // A clear cannot be undone: it names the desk and who sits there, and
  // keeps the results unless the organiser confirms.
  // With results entered, the question names each of them.
  std::string seated, lost;
  for (int i = 0; i < seatCount; ++i)
    if (player* p = desk->SeatPlayer(i)) {
      seated += (seated.empty() ? "" : " - ") + pf::Format("%d.%s", p->number, p->name.c_str());
      lost += EnteredLine(desk, p);
    }
  if (!lost.empty()) {
    if (!AskResultsGo(kStrClearCaption, lost)) return 0;
  } else if (ui::MessageBox(pf::Format(pf::LoadStr(kStrClearDesk).c_str(), desk->d.number, seated.c_str()),
                            pf::LoadStr(kStrClearCaption), MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK) {
    return 0;
  }
  // The question has been answered above, so SetResult is told not to ask a second time.
  if (!games) return SetResult(desk, seat, CODE_CLEAR, true);

  CDbTransaction tx(*pData->pDateBise);
  if (!tx.Active()) return 0;
  RivalBackup backup;
  bool ok = true;
  std::vector<Rival*> cleared;
  for (int i = 0; i < seatCount && ok; ++i) {
    player* p = desk->SeatPlayer(i);
    if (!p || !p->CurRival) continue;
    backup.Add(p);
    p->CurRival->result = 0;
    p->CurRival->score = 0.0f;
    // The game rows and the round record are cleared in the same transaction. Mode 2 writes the
    // round record alone, as nothing else of the player changed.
    ok = pData->pDateBise->ExecuteSql(kResetGames, {p->CurRival->id}) && SaveEntrant(p, 2);
    cleared.push_back(p->CurRival);
  }
  if (!Finish(tx, backup, ok)) return 0;
  // Games already read into memory follow the file.
  for (Rival* r : cleared)
    for (RivalScore* s : r->Games) {
      s->order = 0;
      s->result = 0;
      s->score = s->score1 = s->score2 = 0.0f;
    }
  DrawDesk(desk);
  RenderDeskLayer();
  return 1;
}

// Returns 1 when fewer than two entrants of the group have exactly these points, so that
// FloatMarks leaves such an entrant unmarked. It applies only with bOnly set and BpType 0. The
// count stops at two: points held by one entrant give 1, points shared by two give 0.
int CArrangPlay::OnlinkIntegral(float points) const {
  const fGroup* g = Group();
  if (!g || g->BpType != 0 || !g->bOnly) return 0;
  player* list = (g->ToopType == 1 || g->ToopType == 2) ? pData->TroopHead : pData->PlayerHead;
  int n = 0;
  for (player* p = list; p && n < 2; p = p->next)
    if (p->CurRival && p->CurRival->integral == points) ++n;
  return n < 2 ? 1 : 0;
}

// Sets the move and rival marks of everyone at the desk from their points. It changes memory only,
// so callers back up the records before and save them after.
void CArrangPlay::FloatMarks(DeskItem* desk) {
  const fGroup* g = Group();
  float lo = 0, hi = 0;
  int count = 0;
  for (int i = 0; i < seatCount; ++i) {
    player* p = desk->SeatPlayer(i);
    if (!p || !p->CurRival) continue;
    const float pts = p->CurRival->integral;
    // The first entrant found sets both limits, so the starting zeros never count as points.
    lo = count ? std::min(lo, pts) : pts;
    hi = count ? std::max(hi, pts) : pts;
    ++count;
  }
  for (int i = 0; i < seatCount; ++i) {
    player* p = desk->SeatPlayer(i);
    if (!p || !p->CurRival) continue;
    Rival* r = p->CurRival;
    r->move = 0;
    if (!OnlinkIntegral(r->integral)) {
      // With 3 points against 2, the first gets move 2 and the second move 1; equal points leave
      // both at 0.
      if (r->integral > lo) r->move = 2;
      else if (r->integral < hi) r->move = 1;
    }
    // A desk with an empty place marks those who are there with rival 1, and bNullDn then replaces
    // the move worked out above by 2.
    if (count >= pData->DiskSides) {
      r->rival = 0;
    } else {
      r->rival = 1;
      if (g && g->bNullDn) r->move = 2;
    }
  }
}

// Recomputes the marks on all desks in a single transaction. The first failed save ends both
// loops, and the desks already done are undone with the rest.
int CArrangPlay::PointsPlay() {
  if (!pData || !pData->pDateBise || !Group()) return 1;
  CDbTransaction tx(*pData->pDateBise);
  RivalBackup backup;
  bool ok = tx.Active();
  for (DeskItem* d = first; d && ok; d = d->d.next) {
    // All seats of the desk are copied before FloatMarks, which changes them together.
    for (int i = 0; i < seatCount; ++i) backup.Add(d->SeatPlayer(i));
    FloatMarks(d);
    for (int i = 0; i < seatCount && ok; ++i)
      if (player* p = d->SeatPlayer(i); p && p->CurRival) ok = SaveEntrant(p, 0);
  }
  Finish(tx, backup, ok);
  return 1;
}

// Exchanges the entrants of two full desks. The desks keep their numbers and places in the list
// while the seat lists change over, so each entrant's stored Seat is worked out anew from his new
// desk. Results stay with the entrants.
int CArrangPlay::SwapDesks(DeskItem* hov, DeskItem* sel) {
  fGroup* g = Group();
  if (!hov || !sel || hov == sel || !g || !pData->pDateBise) return 0;
  for (DeskItem* d : {sel, hov})
    for (int i = 0; i < seatCount; ++i)
      if (!d->SeatPlayer(i)) {
        ui::MessageBox(pf::Format(pf::LoadStr(32795).c_str(), d->d.number));
        return 0;
      }
  if (ui::MessageBox(pf::Format(pf::LoadStr(32796).c_str(), sel->d.number, hov->d.number), "", MB_OKCANCEL) !=
      IDOK)
    return 0;

  // Head and tail belong to one list and must move together. Running it a second time restores the
  // first state, and that is how a failed save is undone below.
  auto exchange = [&] {
    std::swap(hov->d.head, sel->d.head);
    std::swap(hov->d.tail, sel->d.tail);
    std::swap(hov->d.bRepeat, sel->d.bRepeat);
  };
  CDbTransaction tx(*pData->pDateBise);
  if (!tx.Active()) return 0;
  RivalBackup backup;
  exchange();
  bool ok = true;
  for (DeskItem* d : {hov, sel})
    for (int i = 0; i < seatCount && ok; ++i) {
      player* p = d->SeatPlayer(i);
      if (!p || !p->CurRival) continue;
      // Must come before TableOf, which writes the new value straight into Seat.
      backup.Add(p);
      // Needed for the call but not stored: each entrant keeps his seat index, so his order in the
      // record is left as it was.
      short order;
      TableOf(d->d.number, i, p->CurRival->Seat, order);
      ok = SaveEntrant(p, 0);
    }
  if (!Finish(tx, backup, ok)) {
    exchange();
    return 0;
  }
  // The selection follows the entrants to the desk they moved to.
  sel->state = 0;
  if (selected == sel) selected = nullptr;
  hov->state |= DESK_SELECTED;
  selected = hov;
  DrawDesk(sel);
  DrawDesk(hov);
  RenderDeskLayer();
  return 1;
}

// Exchanges two players, on one desk or between two, and wipes the results of the desks concerned,
// since the pairings they belonged to are gone. Seats count from 1. The players change places
// inside the seat links; the links themselves stay where they are.
int CArrangPlay::SwapSeats(DeskItem* hov, int hovSeat, DeskItem* sel, int selSeat) {
  fGroup* g = Group();
  if (!g || !pData->pDateBise) return 0;
  diskplaer* la = hov ? hov->Seat(hovSeat - 1) : nullptr;
  diskplaer* lb = sel ? sel->Seat(selSeat - 1) : nullptr;
  if (!la || !lb || la == lb) {
    ui::MessageBox(pf::LoadStr(32797));
    return 0;
  }
  if (!la->pPlayer || !lb->pPlayer) {
    ui::MessageBox(pf::LoadStr(32798));
    return 0;
  }
  // A round already played keeps who played whom: the pairings of every
  // later round were made from it.
  if (pData->CurBout < g->doneBout + 1) {
    ui::MessageBox(pf::Format(pf::LoadStr(kStrSwapFinishedRound).c_str(), int(pData->CurBout), g->doneBout + 1), "",
                   MB_OK | MB_ICONWARNING);
    return 0;
  }
  player* a = la->pPlayer;
  player* b = lb->pPlayer;
  const std::string question =
      pf::Format(pf::LoadStr(32799).c_str(), a->number, a->name.c_str(), b->number, b->name.c_str());
  // The results of both tables go with the swap: the question names them,
  // and keeps them by default.
  std::vector<DeskItem*> desks{hov};
  // When both seats are on one desk it is listed once, so its results are not named twice and its
  // records are not processed twice.
  if (sel != hov) desks.push_back(sel);
  std::string lost;
  for (DeskItem* d : desks)
    for (int i = 0; i < seatCount; ++i) lost += EnteredLine(d, d->SeatPlayer(i));
  if (!lost.empty()) {
    if (!AskResultsGo(64614, lost, question)) return 0;
  } else if (ui::MessageBox(question, "", MB_OKCANCEL) != IDOK) {
    return 0;
  }

  CDbTransaction tx(*pData->pDateBise);
  if (!tx.Active()) return 0;
  RivalBackup backup;
  // Here the same desk may come up twice, which is harmless because the backup skips records it
  // already holds.
  for (DeskItem* d : {hov, sel})
    for (int i = 0; i < seatCount; ++i) backup.AddWithMembers(d->SeatPlayer(i));
  // Not covered by the backup, so the failure branch below swaps the players back.
  std::swap(la->pPlayer, lb->pPlayer);

  const bool teamGroup = (g->ToopType == 1 || g->ToopType == 2) && g->BpType != 5;
  bool ok = true;
  for (DeskItem* d : desks) {
    // Runs after the swap because it compares the points of those who now sit together.
    FloatMarks(d);
    for (int i = 0; i < seatCount && ok; ++i) {
      player* p = d->SeatPlayer(i);
      if (!p || !p->CurRival) continue;
      Rival* r = p->CurRival;
      short order;
      TableOf(d->d.number, i, r->Seat, order);
      // Unlike a desk swap, this can move a player to the other side of the table, so the order is
      // stored with the seat.
      r->order = order;
      r->result = 0;
      r->score = 0.0f;
      if (MultiGame()) ok = pData->pDateBise->ExecuteSql(kResetGames, {r->id}) != 0;
      for (diskplaer* m = p->MemberHead; m && ok; m = m->next) {
        player* mem = m->pPlayer;
        if (!mem || !mem->CurRival) continue;
        mem->CurRival->result = 0;
        mem->CurRival->score = 0.0f;
        mem->CurRival->warning = 0;
        // Team members lose their board results too, as those were played against the former
        // opponent.
        ok = SaveEntrant(mem, 0);
      }
      if (ok) ok = SaveEntrant(p, 0);
      if (ok && teamGroup) {
        // Runs once the team has its new seat and order. The members' round records are then
        // written again, in mode 2 so that nothing else of them is saved.
        pData->SetChildXh(p, 0);
        for (diskplaer* m = p->MemberHead; m && ok; m = m->next)
          if (m->pPlayer && m->pPlayer->CurRival) ok = SaveEntrant(m->pPlayer, 2);
      }
    }
  }
  if (!Finish(tx, backup, ok)) {
    std::swap(la->pPlayer, lb->pPlayer);
    return 0;
  }
  for (DeskItem* d : desks) {
    // Desks made by AddLatePlayer carry bAdded and are left out of the comparison.
    if (!d->d.bAdded) pData->ComparisonDisk(&d->d);
    DrawDesk(d);
  }
  RenderDeskLayer();
  return 1;
}

// Seats an entrant who joins after the pairing. He fills the first empty seat of the last desk, or
// gets a new desk at the end. The file is written first; the desk list and the entrant counts
// change only after the commit, so a failure leaves both untouched.
int CArrangPlay::AddLatePlayer(player* p) {
  fGroup* g = Group();
  if (!p || !p->CurRival || !g || !pData->pDateBise) return 0;
  DeskItem* desk = last;
  int empty = -1;
  if (desk)
    for (int i = 0; i < seatCount; ++i)
      if (!desk->SeatPlayer(i)) {
        empty = i;
        break;
      }
  const bool teamGroup = (g->ToopType == 1 || g->ToopType == 2) && g->BpType != 5;
  // Also true when there are no desks at all, so desk is not read for its number in that case.
  const bool newDesk = empty < 0;
  const int number = newDesk ? Count() + 1 : desk->d.number;

  CDbTransaction tx(*pData->pDateBise);
  if (!tx.Active()) return 0;
  RivalBackup backup;
  backup.AddWithMembers(p);
  Rival* r = p->CurRival;
  // Remembered here because the result is reset at once, while the counts that depend on it are
  // corrected only after the commit.
  const bool wasOut = r->result == RESULT_OUT;
  // A latecomer plays from now on: he is no longer sitting out.
  if (wasOut) r->result = RESULT_NONE;
  short order;
  TableOf(number, newDesk ? 0 : empty, r->Seat, order);
  // On a new desk he takes the first seat with order 0 and rival 1, as nobody sits opposite. At an
  // existing desk the order comes from the seat and rival is 0.
  r->order = newDesk ? 0 : order;
  r->rival = newDesk ? 1 : 0;
  bool ok = SaveEntrant(p, 0);
  if (ok && teamGroup) {
    pData->SetChildXh(p, 0);
    for (diskplaer* m = p->MemberHead; m && ok; m = m->next)
      if (m->pPlayer && m->pPlayer->CurRival) {
        backup.Add(m->pPlayer);
        ok = SaveEntrant(m->pPlayer, 2);
      }
  }
  if (ok && !newDesk) {
    // Those in the seats before his now have an opponent, so their rival mark goes back to 0 and
    // their move is set against his points. With 3 points against his 2 it becomes 2, with 1 it
    // becomes 1, and with equal points 0.
    for (int i = 0; i < empty && ok; ++i) {
      player* q = desk->SeatPlayer(i);
      if (!q || !q->CurRival) continue;
      backup.Add(q);
      Rival* qr = q->CurRival;
      qr->rival = 0;
      qr->move = qr->integral > r->integral ? 2 : qr->integral < r->integral ? 1 : 0;
      ok = SaveEntrant(q, 0);
    }
  }
  if (!Finish(tx, backup, ok)) return 0;
  if (wasOut) {
    const bool teamList = p->iType == 1;
    (teamList ? pData->TroopInSum : pData->PlayerInSum)++;
    (teamList ? pData->TroopOutSum : pData->PlayerOutSum)--;
  }
  if (newDesk) {
    // Created after the commit, so there is no desk to take back when a save fails.
    auto* d = new DeskItem;
    d->d.number = number;
    d->d.bAdded = 1;
    // The latecomer takes the first seat himself: the host lists him only
    // after the board has stored him, so a search of the list would leave
    // the new desk drawn empty.
    for (int i = 0; i < seatCount; ++i) {
      // Each seat gets its link at once, so that a later entrant can be put into an empty seat
      // simply by setting its player.
      auto* link = new diskplaer;
      link->pPlayer = i == 0 ? p : FindSeatPlayer(number, i);
      LinkTail(d->d.head, d->d.tail, link);
    }
    d->d.prev = last;
    if (last) last->d.next = d; else first = d;
    last = d;
    // Set after the new desk has been linked in, so that Count can include it.
    deskCount = static_cast<unsigned short>(Count());
    DrawDesk(d);
    desk = d;
  } else {
    desk->Seat(empty)->pPlayer = p;
    pData->ComparisonDisk(&desk->d);
    DrawDesk(desk);
  }
  LayoutDesks();
  SelectDesk(desk);
  ScrollIntoView(desk);
  RenderDeskLayer();
  return 1;
}

// Only for BpType 6, and only with exactly one entrant seated. A desk with nobody on it does not
// count as sitting out.
bool CArrangPlay::SitOutDesk(const DeskItem* desk) const {
  const fGroup* g = Group();
  if (!desk || !g || g->BpType != 6) return false;
  int seated = 0;
  for (int i = 0; i < seatCount; ++i)
    if (desk->SeatPlayer(i)) ++seated;
  return seated == 1;
}

// Goes by list order and needs only one seated entrant without a result. Sitting-out desks are
// passed over because SetResult takes no result for them, so they would otherwise stay open for
// good.
DeskItem* CArrangPlay::FirstOpenDesk() const {
  for (DeskItem* d = first; d; d = d->d.next)
    for (int i = 0; i < seatCount && !SitOutDesk(d); ++i) {
      const player* p = d->SeatPlayer(i);
      if (p && p->CurRival && p->CurRival->result == RESULT_NONE) return d;
    }
  return nullptr;
}

// Has two separate paths. With the individual layout it edits one player and may exchange numbers;
// otherwise it edits a team's members, where a new order also wipes the results of the desk.
// Returns 1 only when the change has been stored.
int CArrangPlay::EditSeatPlayer(DeskItem* desk, int seat) {
  fGroup* g = Group();
  if (!desk || !g || !pData->pDateBise || !dialogs) return 0;
  player* p = desk->SeatPlayer(seat - 1);
  if (!p) return 0;
  if (IndividualLayout()) {
    if (!dialogs->Has(CBoardDialogs::kPlayEdit)) return 0;
    // Read before the dialog, which edits the player in place.
    const int oldNumber = p->number;
    const int type = pData->pSysParameter ? pData->pSysParameter->type : 0;
    if (dialogs->ShowPlayEdit(p, pData->TroopHead, pData->PlayerHead, pData->LevelHead, pData->RatingHead,
                              g->Match.eventType, type, g->ToopType, g->BpType, 1, 1, g->doneBout < 0) != 1)
      return 0;
    CDbTransaction tx(*pData->pDateBise);
    bool ok = tx.Active();
    DeskItem* otherDesk = nullptr;
    player* other = nullptr;
    if (p->number != oldNumber) {
      // Numbers stay unique on the desks by an exchange: when player 5 is renumbered to 8, the one
      // who had 8 gets 5. If nobody seated has the new number, 0 and numbers above PlayerSum are
      // turned back to the old one.
      for (DeskItem* d = first; d && !other; d = d->d.next)
        for (int i = 0; i < seatCount; ++i) {
          player* q = d->SeatPlayer(i);
          if (q && q != p && q->number == p->number) {
            other = q;
            otherDesk = d;
            break;
          }
        }
      if (other) {
        other->number = oldNumber;
        if (ok) ok = SaveEntrant(other, 0);
      } else if (p->number == 0 || p->number > pData->PlayerSum) {
        p->number = oldNumber;
      }
    }
    player* team = nullptr;
    if (ok) pData->AddRoop(g->BpType == 5 ? 1 : 0, p->troop, &pData->TroopHead, &pData->TroopTail, &team);
    if (ok) ok = SaveEntrant(p, 0);
    RivalBackup none;
    if (!Finish(tx, none, ok)) {
      if (other) other->number = p->number;
      return 0;
    }
    if (otherDesk && otherDesk != desk) DrawDesk(otherDesk);
    DrawDesk(desk);
    RenderDeskLayer();
    return 1;
  }
  if (!dialogs->Has(CBoardDialogs::kRoopPlayerEdit)) return 0;
  // The editor moves members and takes their results in memory; a new order
  // then takes every board result of the desk. What it touches is kept, and
  // the results entered are named as they stand before it.
  RivalBackup backup;
  std::string lost;
  for (int i = 0; i < seatCount; ++i) {
    player* q = desk->SeatPlayer(i);
    if (!q || !q->CurRival) continue;
    backup.AddWithMembers(q);
    lost += EnteredLine(desk, q);
    for (diskplaer* m = q->MemberHead; m; m = m->next) lost += EnteredLine(desk, m->pPlayer);
  }
  // Notes which member stood in which link, since the editor may move players between the links
  // and the backup holds only round records.
  std::vector<std::pair<diskplaer*, player*>> order;
  for (diskplaer* m = p->MemberHead; m; m = m->next) order.emplace_back(m, m->pPlayer);
  const int fouls = p->sumwarning;
  const float auxiliary = p->Auxiliary;
  // Undoes in memory what the editor did: the round records, the member order, and the two fields
  // of the team itself that the backup does not hold.
  auto putBack = [&] {
    backup.Restore();
    for (auto& [m, member] : order) m->pPlayer = member;
    p->sumwarning = fouls;
    p->Auxiliary = auxiliary;
  };
  const int res = dialogs->ShowRoopPlayerEdit(p);
  if (res < 1) return 0;
  // Result 1 means that the order changed, and only then are the board results lost. Other
  // positive results are saved without a question, and so is a new order when nothing was entered.
  if (res == 1 && !AskResultsGo(kStrEditCommand, lost,
                                pf::Format(pf::LoadStr(kStrOrderTakesResults).c_str(), p->number, p->name.c_str()))) {
    putBack();
    return 0;
  }
  CDbTransaction tx(*pData->pDateBise);
  bool ok = tx.Active() && SaveEntrant(p, 0);
  if (ok && res == 1) {
    for (int i = 0; i < seatCount && ok; ++i) {
      player* q = desk->SeatPlayer(i);
      if (!q || !q->CurRival) continue;
      // Runs for every team at the desk, not just the edited one, because a new order on one side
      // changes who meets whom on each board.
      pData->SetChildXh(q, 0);
      for (diskplaer* m = q->MemberHead; m && ok; m = m->next)
        if (m->pPlayer && m->pPlayer->CurRival) ok = SaveEntrant(m->pPlayer, 2);
      q->CurRival->result = 0;
      q->CurRival->score = 0.0f;
      if (ok) ok = SaveEntrant(q, 0);
    }
  }
  // The commit is handled here and not by Finish, because a failure has to undo more than the
  // round records, which putBack does.
  if (ok) ok = tx.Commit() != 0;
  if (!ok) {
    tx.Rollback();
    putBack();
    return 0;
  }
  DrawDesk(desk);
  RenderDeskLayer();
  return 1;
}
