// Standings: ranking by a primary criterion and the group's chosen tie-break
// methods, per category, with competition ranking (1, 1, 3).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/ScoreSum.h"
#include "platform/format.h"

namespace {

// The margin is absolute and applies to the key that opened a bucket. It matters for small keys
// such as win rates; from 16 upwards neighbouring floats lie further apart than this, so there
// only equal keys share a bucket.
constexpr float kTolerance = 0.000001f;
constexpr int kLastCode = 41;
// The ranking key of a card pair without a percentage: below every one.
constexpr float kNoCardPercentage = -1.0f;

bool IsTeamRecord(const player* e) { return e->iType >= 1; }

// Codes of the tie-break methods the engine refers to by number.
enum Code {
  kIntegral = 0,
  kHeadToHead = 7,
  kVicSum = 9,
  kZjf = 11,
  kLowestRemoval = 19,
  kRoundDecrement = 21,
  kHeadToHeadSecond = 22,
  kBoardByBoard = 25,
  kStrongOpponent = 26,
  kWinRate = 34,
};

// The group's list of codes: numbers each followed by ";". A last code
// without its ";" counts; an empty item reads as 0.
std::vector<int> ParseCodes(const std::string& text) {
  // "7;9" and "7;9;" both give 7, 9, while "7;;9" gives 7, 0, 9, and that 0 is a valid method
  // code, not a gap. Empty text gives an empty list.
  std::vector<int> codes;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(';', pos);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    codes.push_back(std::atoi(text.substr(pos, end - pos).c_str()));
    if (last) break;
    pos = end + 1;
  }
  return codes;
}

// A draw counts as half a win: 3 wins, 1 draw and 1 loss give 3.5 / 5 = 0.7. With nothing played
// the rate is 0, which ties with an entrant who lost everything.
float WinRate(const player* p) {
  if (!IsTeamRecord(p)) {
    const int games = p->vicSum + p->DeuSum + p->FaiSum;
    if (games <= 0) return 0.0f;
    return (static_cast<float>(p->DeuSum) * 0.5f + static_cast<float>(p->vicSum)) /
           static_cast<float>(games);
  }
  // Forfeited matches count among the losses.
  const int matches = p->vicCSum + p->DeuCSum + p->FaiCSum;
  if (matches <= 0) return 0.0f;
  return (static_cast<float>(p->DeuCSum) * 0.5f + static_cast<float>(p->vicCSum)) /
         static_cast<float>(matches);
}

// The rank is also written to the record behind CurRival, because RoundDecrement and sumQianDs
// read places back from the records' compositor. Setting one without the other would make the two
// disagree.
void SetRank(player* p, int rank) {
  p->compositor = rank;
  if (p->CurRival) p->CurRival->compositor = rank;
}

}  // namespace

// Builds the criteria, sorts the entrants into categories, then lets CompostMc split each category
// criterion by criterion; QianDsMc follows if a second list exists. A nonzero second ranks
// pMemberList with the settings ending in 1, otherwise pList is ranked. ranking_ keeps the choice
// for the helpers that get no such argument.
void CScoreSum::BeginCompost(BYTE second) {
  const fGroup* g = pGroup;
  player* list = second ? pMemberList : pList;
  ranking_ = second;

  // Criteria: placed-first mark, primary criterion, then the tie-breaks. The
  // strong-opponent method (unless ranked by the previous round) needs every
  // rank of the first list, so it and all later methods form a second list.
  std::vector<CompostType> firstList, secondList;
  // This comes before the primary criterion, so a marked entrant stands ahead of every unmarked
  // one in the category, whatever the scores.
  firstList.push_back({kKeyCompH, true});
  if (g->BpType == 3) {
    firstList.push_back({kVicSum, true});
  } else if (!second && g->BpType == 5) {
    firstList.push_back({kZjf, true});
  } else {
    switch (second ? g->bGmcType1 : g->bGmcType) {
      case 0:
        firstList.push_back({kKeyTotal, true});
        break;
      case 2:
        firstList.push_back({kWinRate, true});
        break;
      default:
        firstList.push_back({kIntegral, true});
        break;
    }
  }
  if (second ? g->bPtf1 : g->bPtf) {
    const BYTE numberPm = second ? g->bNumberPm1 : g->bNumberPm;
    const BYTE decreWay = second ? 0 : g->bDecreWay;
    bool inSecond = false;
    for (int code : ParseCodes(second ? g->sPtfFormat1 : g->sPtfFormat)) {
      // Codes outside the range are dropped here; CompostZs would give every entrant 0 for them,
      // which separates nobody.
      if (code < 0 || code > kLastCode) continue;
      bool desc = true;
      // For these three a smaller key is better: warnings, Bou and an opponent's place.
      if (code == 6 || code == 13 || code == kStrongOpponent) desc = false;
      if (code == 16) desc = numberPm != 0;
      if (code == kRoundDecrement) {
        desc = decreWay != 1;
        // Type 2 compares places instead of points, and a lower place is better, so the direction
        // turns round: with decreWay 0 points sort descending and places ascending.
        if (g->bDecrType == 2) desc = !desc;
      }
      // The switch stays on for the rest of the loop. With "9;26;7" and qiandsType 1, code 9 goes
      // to the first list and 26 and 7 to the second; with qiandsType 0 all three stay in the
      // first.
      if (code == kStrongOpponent && g->Match.qiandsType != 0) inSecond = true;
      (inSecond ? secondList : firstList).push_back({code, desc});
    }
  }

  // Categories in the order their first entrant appears.
  const BOOL bySex = second ? g->bSex1 : g->bSex;
  const short ifbjb = second ? g->ifbjb1 : g->ifbjb;
  std::vector<TROOPGroup> categories;
  // The categories and buckets hold pointers to these nodes, so their addresses must survive each
  // push_back. A deque guarantees that when growing at the end; a vector would not. The nodes live
  // until this method returns, after the last CompostMc call.
  std::deque<integralplayer> nodes;
  ManSum = WomanSum = 0;
  // The total scores the opponents' best total score reads stay as they are
  // while ranking.
  roundsList_.TakeSummation();
  roundsMembers_.TakeSummation();
  summationTaken_ = true;
  for (player* e = list; e; e = e->next) {
    bool ranked = !e->bCompos;
    // In a member ranking with ToopType above 0, a member also needs a nonzero Bou and, if TPT is
    // not 0, a current record at exactly that seat.
    if (ranked && second && g->ToopType > 0) {
      const BYTE tpt = g->Match.TPT;
      ranked = (tpt == 0 || (e->CurRival && e->CurRival->Seat == tpt)) && e->Bou != 0;
    }
    // Entrants left out get the kLeftOut mark and no node, so they neither take up a rank nor
    // count in ManSum or WomanSum.
    if (!ranked) {
      SetRank(e, kLeftOut);
    } else {
      std::string text = "ALL";
      // Without bySex everyone shares the one category "ALL". Otherwise the text itself is the
      // category, so entrants with an empty field form a category of their own.
      if (bySex) switch (ifbjb) {
          case 1:
            text = e->troop;
            break;
          case 2:
            text = e->Native;
            break;
          case 3:
            text = e->RRating;
            break;
          case 4:
            text = e->IDNumber;
            break;
          default:
            text = e->sex != 0 ? "Man" : "Woman";
            break;
        }
      auto cat = std::find_if(categories.begin(), categories.end(),
                              [&](const TROOPGroup& c) { return c.text == text; });
      if (cat == categories.end()) {
        categories.push_back(TROOPGroup{text, {}});
        cat = categories.end() - 1;
      }
      float base;
      // This is the starting value from which RoundDecrement subtracts round by round. Type 2
      // starts at 0 because there each round's place replaces the value, and sumIntegral is left
      // untouched until that happens.
      switch (g->bDecrType) {
        case 1:
          base = e->integral;
          break;
        case 2:
          base = 0.0f;
          break;
        case 3:
          base = e->Cumulative;
          break;
        default:
          base = e->SmallMark;
          break;
      }
      if (g->bDecrType != 2) e->sumIntegral = base;
      e->DecreasingBou = 0;
      nodes.push_back(integralplayer{e, base, 0});
      cat->nodes.push_back(&nodes.back());
      if (e->sex != 0)
        ++ManSum;
      else
        ++WomanSum;
    }
    // Entrants left out get their MaxDszf too. It has to be set before the ranking below, since
    // method 33 reads it as a key.
    SumDsZdf(e);
  }

  const int first = second ? g->RankStart1 : g->RankStart;
  for (TROOPGroup& cat : categories) {
    // The whole category starts as one tied bucket at criterion 0, and each category counts from
    // the same first rank.
    DfGroup part;
    part.groups.push_back(integralGroup{0.0f, cat.nodes});
    part.next = 0;
    CompostMc(part, firstList, first, second);
  }
  // This must wait until every category has its ranks, because the second list compares opponents
  // by them.
  if (!secondList.empty()) QianDsMc(categories, secondList, first, second);
}

// Gives each bucket the rank of its first place, then opens the ties with the next criterion.
// Buckets of 1, 2 and 1 entrants starting at rank 1 get 1, 2, 2, 4; if the pair is then separated,
// its members get 2 and 3. A tie that outlasts the list keeps its shared rank.
void CScoreSum::CompostMc(DfGroup& part, const std::vector<CompostType>& list, int first,
                          BYTE second) {
  int rank = first;
  for (const integralGroup& bucket : part.groups) {
    for (integralplayer* n : bucket.nodes) SetRank(n->pPlayer, rank);
    rank += static_cast<int>(bucket.nodes.size());
  }
  rank = first;
  for (const integralGroup& bucket : part.groups) {
    if (bucket.nodes.size() > 1 && part.next < list.size()) {
      // The step past head-to-head is held in a local copy, since it concerns this bucket only;
      // the other buckets still start at part.next.
      std::size_t c = part.next;
      // Head-to-head only separates entrants who all played each other.
      if (!second && (list[c].code == kHeadToHead || list[c].code == kHeadToHeadSecond) &&
          !EncounterInterl(bucket.nodes))
        ++c;
      if (c < list.size()) {
        DfGroup sub = CompostGroup(bucket.nodes, list, c, second);
        CompostMc(sub, list, rank, second);
      }
    }
    // The rank advances by the bucket's full size whether or not the tie was broken, so later
    // buckets keep the ranks given in the first loop.
    rank += static_cast<int>(bucket.nodes.size());
  }
}

// Computes one key per entrant and collects equal keys in buckets, best first. part.next tells
// CompostMc which criterion opens the ties that remain: the same one again for methods that yield
// a new value on each pass, otherwise the following one.
DfGroup CScoreSum::CompostGroup(const std::vector<integralplayer*>& nodes,
                                const std::vector<CompostType>& list, std::size_t criterion,
                                BYTE second) {
  const CompostType& ct = list[criterion];
  const bool repeated = ct.code == kLowestRemoval || ct.code == kRoundDecrement ||
                        ct.code == kBoardByBoard ||
                        (ct.code == kStrongOpponent && pGroup->Match.qiandsType > 1);
  DfGroup part;
  part.next = repeated ? criterion : criterion + 1;
  bool lastExhausted = false;
  for (integralplayer* n : nodes) {
    bool exhausted = false;
    const float key = CompostZs(n, nodes, ct.code, second, exhausted);
    lastExhausted = exhausted;
    // The buckets stay sorted, so an equal key can only sit next to the
    // place where the key would go.
    auto pos = std::partition_point(
        part.groups.begin(), part.groups.end(),
        [&](const integralGroup& b) { return ct.bDesc ? !(b.key < key) : !(b.key > key); });
    auto near = [&](std::vector<integralGroup>::iterator it) {
      return it != part.groups.end() && std::fabs(it->key - key) <= kTolerance;
    };
    if (pos != part.groups.begin() && near(pos - 1)) {
      (pos - 1)->nodes.push_back(n);
    } else if (near(pos)) {
      pos->nodes.push_back(n);
    } else {
      part.groups.insert(pos, integralGroup{key, {n}});
    }
  }
  if (repeated) {
    if (ct.code == kRoundDecrement) {
      // Once every round has been taken the next criterion follows.
      if (!nodes.empty() && nodes.back()->step >= CurBout) part.next = criterion + 1;
    } else if (lastExhausted) {
      part.next = criterion + 1;
    }
  }
  return part;
}

// Returns the entrant's key for one method. Some methods change state as they answer: lowest
// removal, board by board, round decrement and the strong-opponent method with qiandsType above 1
// each move on to the next value. Call it once per entrant and pass; an extra call would skip a
// value.
float CScoreSum::CompostZs(integralplayer* node, const std::vector<integralplayer*>& bucket,
                           int code, BYTE second, bool& exhausted) {
  player* p = node->pPlayer;
  exhausted = false;
  switch (code) {
    case kKeyCompH:
      return p->CompH ? 1.0f : 0.0f;
    case kKeyTotal: {
      // A card pair that has played no deal has no percentage: it follows
      // every pair that has one, a pair that lost every deal too.
      if (pGroup->BpType == 6 && !HasCardPercentage(*p)) return kNoCardPercentage;
      const BYTE allWins = second ? pGroup->bVictory1 : pGroup->bVictory;
      float s = p->summation;
      // Applies only to an entrant whose wins equal the number of rounds so far, and only when the
      // setting is 2 or more.
      if (p->vicSum == CurBout && allWins >= 2) s *= 2.0f;
      return s;
    }
    case 0:
      return p->integral;
    case 1:
      return p->SmallMark;
    case 2:
      return p->average;
    case 3:
      return static_cast<float>(p->victory);
    case 4:
      return p->Cumulative;
    case 5:
      return p->IRatingSum;
    case 6:
      return static_cast<float>(p->sumwarning);
    case kHeadToHead:
    case kHeadToHeadSecond:
      return HeadToHead(p, bucket, code, second);
    case 8:
      return static_cast<float>(p->BackBou);
    case 9:
      return static_cast<float>(p->vicSum);
    case 10:
      return static_cast<float>(p->vicCSum);
    case 11:
      return p->zjf;
    case 12:
      return p->Auxiliary;
    case 13:
      // This key sorts ascending, so a Bou of 0 is replaced by a large number to place the entrant
      // last instead of first.
      return p->Bou == 0 ? 32766.0f : static_cast<float>(p->Bou);
    case 14:
      return p->CycleSum;
    case 15:
      return p->headjf;
    case 16:
      return static_cast<float>(p->number);
    case 17:
      return p->Ra;
    case 18:
      return p->VictorySum;
    case kLowestRemoval: {
      const float key = sumMinDsf(p);
      exhausted = key == static_cast<float>(kNoValue);
      return key;
    }
    case 20:
      return p->MaxDsf;
    case kRoundDecrement:
      return RoundDecrement(node, second);
    case 23:
      return static_cast<float>(p->ConVic);
    case 24:
      return p->zjf;
    case kBoardByBoard: {
      const float key = sumQianJf(p);
      exhausted = key == static_cast<float>(kNoValue);
      return key;
    }
    case kStrongOpponent:
      return sumQianDs(p, exhausted);
    case 27:
      return p->FailSum;
    case 28:
      return SumDsfCf(p, 0);
    case 29:
      return SumDsfCf(p, 1);
    case 30:
      return p->Winrate;
    case 31: {
      // Takes the first record's score and integral off the cumulative score; without records
      // nothing is taken off.
      const Rival* r = p->RivalHead;
      return r ? p->Cumulative - (r->score + r->integral) : p->Cumulative;
    }
    case 32:
      return static_cast<float>(p->warning);
    case 33:
      return p->MaxDszf;
    case kWinRate:
      return WinRate(p);
    case 35:
      return p->Berger;
    case 36:
      return p->dszjf;
    case 37:
      return p->stts;
    case 38:
      return p->dszjf;
    case 39:
      return static_cast<float>(p->AbSeriesSum);
    case 40:
      return p->average_1;
    case 41:
      return p->average_2;
    default:
      return 0.0f;
  }
}

// Looks only at games inside the tied bucket, so the same entrant can get a different key in a
// smaller bucket. Code 7 returns the points won there, code 22 the number of those games in which
// p moved second. Both return 0 if p has not met everyone else in the bucket.
float CScoreSum::HeadToHead(player* p, const std::vector<integralplayer*>& bucket, int code,
                            BYTE second) {
  const fGroup* g = pGroup;
  player* pTeam = second ? FindToop(p->troop) : nullptr;
  float points = 0.0f;
  int secondMoves = 0;
  bool metAll = true;
  for (const integralplayer* qn : bucket) {
    player* q = qn->pPlayer;
    if (q == p) continue;
    player* qTeam = second ? FindToop(q->troop) : nullptr;
    bool met = false;
    // Only the rounds summed: the standings after an earlier round, taken
    // again, know nothing of the games played after it.
    for (const Rival* r = q->RivalHead; r; r = r->next) {
      if (r->Seat <= 0 || r->Bout > SumBout) continue;
      const Rival* s = p->FindRival(r->Bout);
      // Two entrants met when their records for the same round show the same seat number and p's
      // record has a result.
      if (!s || s->Seat != r->Seat || s->result == RESULT_NONE) continue;
      if (second) {
        // Members meet only when their teams sat at the same table that round.
        const Rival* tp = pTeam ? pTeam->FindRival(r->Bout) : nullptr;
        const Rival* tq = qTeam ? qTeam->FindRival(r->Bout) : nullptr;
        if (!tp || !tq || tp->Seat != tq->Seat) continue;
      }
      met = true;
      const bool pSecond = s->order >= 1 && r->order == 0;
      if (pSecond) ++secondMoves;
      // A win earns points only if the other side's record shows a loss; a draw is read from p's
      // record alone.
      if (s->result == RESULT_WIN && r->result == RESULT_LOSS)
        points += IsTeamRecord(p) ? g->victory_c : pSecond ? g->victory_h : g->victory;
      else if (s->result == RESULT_DRAW)
        points += IsTeamRecord(p) ? g->deuce_c : pSecond ? g->deuce_h : g->deuce;
    }
    if (!met) metAll = false;
  }
  if (!metAll) return 0.0f;
  if (code == kHeadToHead) {
    // Zvic gets -1 for a score of 0, so a head-to-head that was worked out but brought nothing can
    // be told from an unset 0. The sorting key stays 0.
    p->Zvic = points == 0.0f ? -1.0f : points;
    return points;
  }
  p->Dqhs = secondMoves;
  return static_cast<float>(secondMoves);
}

// Settles a tie of exactly two by their direct games and writes both ranks itself. Returns 1 if
// the first node wins, 2 if the second does, and 0, with no rank changed, if nothing was decided.
BYTE CScoreSum::CompostZs(const std::vector<integralplayer*>& nodes, const CompostType& criterion,
                          int count, int rank) {
  if (criterion.code != kHeadToHead && criterion.code != kHeadToHeadSecond) return 0;
  if (count != 2 || nodes.size() < 2) return 0;
  player* p = nodes[0]->pPlayer;
  player* q = nodes[1]->pPlayer;
  const fGroup* g = pGroup;
  // Matches of two games are decided by their balance; otherwise the first
  // game between the two decides.
  const bool matches = g->jusum && g->BpType == 2 && g->ToopType == 0;
  // Counts from p's side: a win and a draw give +1 and p goes first, a win and a loss give 0 and
  // leave the tie. Outside such matches the loop stops after the first common game, so a draw
  // there also gives 0.
  int net = 0;
  for (const Rival* s = p->RivalHead; s; s = s->next) {
    if (s->Seat <= 0 || s->result == RESULT_NONE || s->Bout > SumBout) continue;
    const Rival* r = q->FindRival(s->Bout);
    if (!r || r->Seat != s->Seat) continue;
    if (s->result == RESULT_WIN) ++net;
    if (s->result == RESULT_LOSS) --net;
    if (!matches) break;
  }
  if (net == 0) return 0;
  SetRank(net > 0 ? p : q, rank);
  SetRank(net > 0 ? q : p, rank + 1);
  return net > 0 ? 1 : 2;
}

bool CScoreSum::Met(const player* p, const player* q) const {
  for (const Rival* r = q->RivalHead; r; r = r->next) {
    if (r->Seat <= 0 || r->Bout > SumBout) continue;
    const Rival* s = p->FindRival(r->Bout);
    if (s && s->Seat == r->Seat && s->result != RESULT_NONE) return true;
  }
  return false;
}

// Tests each pair in both orders, because Met asks for a result only on its first argument's
// record. One missing game is enough to return false.
bool CScoreSum::EncounterInterl(const std::vector<integralplayer*>& bucket) const {
  for (const integralplayer* a : bucket)
    for (const integralplayer* b : bucket)
      if (a != b && !Met(a->pPlayer, b->pPlayer)) return false;
  return true;
}

player* CScoreSum::FindToop(const std::string& name) const {
  for (player* t = pList; t; t = t->next)
    if (t->name == name) return t;
  return nullptr;
}

// Each call takes the lowest remaining opponent score off MinDsf and returns what is left. With
// MinDsf at 20 and scores 6 and 4 the calls give 16, then 10, then kNoValue, which CompostZs
// reports as exhausted.
float CScoreSum::sumMinDsf(player* p) const {
  constexpr float kTaken = static_cast<float>(kNoValue);
  // The lowest value not taken yet: the record, its flat row when the table
  // holds the values, and the value.
  struct Pick {
    Rival* rec = nullptr;
    const FlatRow* row = nullptr;
    float value = 0.0f;
  } low;
  auto offer = [&](int bout, float value, Rival* rec, const FlatRow* row) {
    if (bout > SumBout || value == kTaken) return;
    // On equal values the one found first stays, so each call takes just one of them.
    if (!low.rec || value < low.value) low = Pick{rec, row, value};
  };
  // The flat rows when they hold the values; else the records through the
  // flat rows (their addresses known up front, so the reads do not wait on
  // one another as a chain walk does), or the chain.
  int i = 0;
  const RoundTable* t = RowsOf(p, i);
  if (t && t->oppScoresHeld)
    for (const FlatRow* r = t->Begin(i); r != t->End(i); ++r) offer(r->Bout, r->OppScore, r->src, r);
  else if (t)
    for (const FlatRow* r = t->Begin(i); r != t->End(i); ++r)
      offer(r->Bout, r->src->OppScore, r->src, nullptr);
  else
    for (Rival* r = p->RivalHead; r; r = r->next) offer(r->Bout, r->OppScore, r, nullptr);
  if (!low.rec) {
    p->MinDsf = 0.0f;
    return kTaken;
  }
  // The score itself is overwritten as the mark that it was taken. Whatever needs the real
  // OppScore has to read it before this method is applied.
  low.rec->OppScore = kTaken;
  // When the table holds its own copy, the next call reads that copy; left unmarked, it would be
  // taken again.
  if (low.row) low.row->OppScore = kTaken;
  ++p->MinDsfBou;
  p->MinDsf -= low.value;
  return p->MinDsf;
}

// qianjfsum counts the calls and serves as a board number from 1: the third call returns the zjf
// of the third entry in the member list. Past the end, or at an entry without a player, the result
// is kNoValue.
float CScoreSum::sumQianJf(player* p) const {
  ++p->qianjfsum;
  int i = 1;
  for (diskplaer* d = p->MemberHead; d; d = d->next, ++i)
    if (i == p->qianjfsum && d->pPlayer) {
      p->qianjf = d->pPlayer->zjf;
      return p->qianjf;
    }
  return static_cast<float>(kNoValue);
}

float CScoreSum::RoundDecrement(integralplayer* node, BYTE second) {
  player* p = node->pPlayer;
  const fGroup* g = pGroup;
  const int i = node->step;
  // Rounds run forwards as 1, 2, 3, or backwards from the current one with bDecrMethod 1. With
  // CurBout 5 that is 5, 4, 3 for scores but 4, 3, 2 for places, as the current round's places are
  // only now being worked out.
  int round = i + 1;
  if (g->bDecrMethod == 1) {
    round = CurBout - i;
    if (g->bDecrType == 2) --round;
  }
  const Rival* row = nullptr;
  for (const Rival* r = p->RivalTail; r; r = r->prev)
    if (r->Bout == round) {
      row = r;
      break;
    }
  float x = 0.0f;
  if (row) switch (g->bDecrType) {
      case 1:
        x = row->score;
        break;
      case 2:
        x = static_cast<float>(row->compositor);
        break;
      case 3:
        x = row->score + row->integral;
        break;
      default: {
        auto [o, orow] = FindOpponent(p, row, OpponentsAreMembers(second));
        if (o) x = o->integral;
        break;
      }
    }
  // The value carries over between calls: from 10, rounds worth 2 and 1 give 8 and then 7. A round
  // without a record takes off nothing. Places do not add up; each one stands alone.
  const float value = g->bDecrType == 2 ? x : node->value - x;
  node->value = value;
  node->step = static_cast<short>(i + 1);
  p->sumIntegral = value;
  p->DecreasingBou = i + 1;
  return value;
}

// Builds the entrant's opponent list once and returns the same object afterwards, so the bUsed
// marks last from one pass to the next. winsOnly therefore counts only on the first call. The
// linked list owns the object; the map is just an index into it.
PlayDs* CScoreSum::GetPlayDs(player* p, BYTE winsOnly) {
  auto it = playDsByPlayer_.find(p);
  if (it != playDsByPlayer_.end()) return it->second;
  auto* ds = new PlayDs;
  ds->pPlayer = p;
  const BOOL forfeitRule = IsTeamRecord(p) ? pGroup->bDecrement1 : pGroup->bDecrement;
  const bool members = OpponentsAreMembers(ranking_);
  for (Rival* r = p->RivalHead; r; r = r->next) {
    if (r->Bout > SumBout) continue;
    auto [o, orow] = FindOpponent(p, r, members);
    if (!o) continue;
    if (winsOnly) {
      if (r->result != RESULT_WIN) continue;
      if (forfeitRule && orow->result > 3) continue;
    }
    // The opponent's qiandsMc is copied for sorting, so with the second list QianDsMc must have
    // stored the ranks before the first call.
    ds->Rivals.push_back(PlayDsNode{o, false, o->qiandsMc});
  }
  std::stable_sort(ds->Rivals.begin(), ds->Rivals.end(),
                   [](const PlayDsNode& a, const PlayDsNode& b) { return a.mc < b.mc; });
  ds->prev = PlayDsTail;
  if (PlayDsTail)
    PlayDsTail->next = ds;
  else
    PlayDsHead = ds;
  PlayDsTail = ds;
  playDsByPlayer_[p] = ds;
  return ds;
}

void CScoreSum::DeleAllPlayDs() {
  for (PlayDs* d = PlayDsHead; d;) {
    PlayDs* n = d->next;
    delete d;
    d = n;
  }
  PlayDsHead = PlayDsTail = nullptr;
  // The map must be emptied along with the list, or GetPlayDs would return deleted objects.
  playDsByPlayer_.clear();
}

// Returns the place of an opponent as the key, lower being better. Types above 1 hand out the
// opponents one per call, best place first, with type 2 limited to beaten ones. Types 0 and 1
// return only the single best and mark nothing as used.
float CScoreSum::sumQianDs(player* p, bool& exhausted) {
  const BYTE type = pGroup->Match.qiandsType;
  PlayDs* ds = GetPlayDs(p, type == 2 ? 1 : 0);
  // Without a (further) ranked opponent the entrant goes after those that
  // have one: ascending keys would otherwise put it first.
  constexpr float kBehind = 20000.0f;
  if (type > 1) {
    for (PlayDsNode& n : ds->Rivals) {
      if (n.bUsed) continue;
      n.bUsed = true;
      const int a = n.pRival->qiandsMc;
      // The text grows by one "number-place" pair per call, for example "12-3,5-7".
      if (!p->qiandsStr.empty()) p->qiandsStr += ",";
      p->qiandsStr += pf::Format("%d-%d", n.pRival->number, a);
      return static_cast<float>(a);
    }
    exhausted = true;
    return kBehind;
  }
  const PlayDsNode* best = nullptr;
  int bestRank = 0;
  for (const PlayDsNode& n : ds->Rivals) {
    if (n.bUsed) continue;
    int a;
    if (type == 0) {
      // Type 0 takes the place stored in the opponent's record for the previous round; opponents
      // without such a record are passed over.
      const Rival* r = n.pRival->FindRival(CurBout - 1);
      if (!r) continue;
      a = r->compositor;
    } else {
      a = n.pRival->qiandsMc;
    }
    if (!best || a < bestRank) {
      best = &n;
      bestRank = a;
    }
  }
  if (!best) {
    exhausted = true;
    return kBehind;
  }
  p->qiandsStr = pf::Format("%d-%d", best->pRival->number, bestRank);
  return static_cast<float>(bestRank);
}

// Rebuilds the ties left by the first list and carries on with the second. Ranks 1, 1, 3 become a
// bucket of two and a bucket of one, which CompostMc numbers 1, 1, 3 again before it opens the
// pair. Comparisons use qiandsMc, which stays fixed while compositor changes.
void CScoreSum::QianDsMc(std::vector<TROOPGroup>& categories, const std::vector<CompostType>& list,
                         int first, BYTE second) {
  // Every rank first: opponents may stand in another category.
  for (TROOPGroup& cat : categories)
    for (integralplayer* n : cat.nodes) n->pPlayer->qiandsMc = n->pPlayer->compositor;
  for (TROOPGroup& cat : categories) {
    std::vector<integralplayer*> sorted = cat.nodes;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const integralplayer* a, const integralplayer* b) {
                       return a->pPlayer->qiandsMc < b->pPlayer->qiandsMc;
                     });
    DfGroup part;
    part.next = 0;
    for (integralplayer* n : sorted) {
      const float key = static_cast<float>(n->pPlayer->qiandsMc);
      // Works only because the nodes are sorted by this key, so equal ranks are neighbours.
      if (part.groups.empty() || part.groups.back().key != key)
        part.groups.push_back(integralGroup{key, {}});
      part.groups.back().nodes.push_back(n);
    }
    CompostMc(part, list, first, second);
  }
}

// Adds up VictorySum over the opponents beaten or, with losses set, FailSum over those lost to.
// Draws and rounds after SumBout add nothing.
float CScoreSum::SumDsfCf(player* p, BYTE losses) {
  const bool members = OpponentsAreMembers(ranking_);
  float sum = 0.0f;
  for (const Rival* r = p->RivalHead; r; r = r->next) {
    if (r->Bout > SumBout) continue;
    if (r->result != (losses ? RESULT_LOSS : RESULT_WIN)) continue;
    auto [o, orow] = FindOpponent(p, r, members);
    if (o) sum += losses ? o->FailSum : o->VictorySum;
  }
  if (losses)
    p->FFailSum = sum;
  else
    p->VVictorySum = sum;
  return sum;
}

void CScoreSum::SumDsZdf(player* p) {
  const bool members = OpponentsAreMembers(ranking_);
  // The -1 remains if no opponent is found, which places the entrant behind one whose best
  // opponent has 0.
  p->MaxDszf = -1.0f;
  int i = 0;
  // The table route reads the total scores stored by TakeSummation, so it is taken only once they
  // exist; otherwise the records are walked and the opponents' current totals read.
  if (const RoundTable* t = summationTaken_ ? FlatFor(p, members, i) : nullptr) {
    for (const FlatRow* r = t->Begin(i); r != t->End(i); ++r) {
      if (r->Bout > SumBout || r->oppRow < 0) continue;
      const float s = t->oppTable->values[r->oppWho].summation;
      if (s > p->MaxDszf) p->MaxDszf = s;
    }
    return;
  }
  for (const Rival* r = p->RivalHead; r; r = r->next) {
    if (r->Bout > SumBout) continue;
    auto [o, orow] = FindOpponent(p, r, members);
    if (o && o->summation > p->MaxDszf) p->MaxDszf = o->summation;
  }
}

// Tells whether an enabled tie-break needs places stored by earlier rounds. The two conditions
// mirror the reads of a record's compositor in RoundDecrement and sumQianDs, so a new method that
// reads it has to be added here as well.
bool CScoreSum::ReadsEarlierPlaces(const fGroup& g) {
  // Either ranking list: the members' of a team match as well.
  for (const auto& [on, codes] : {std::pair{g.bPtf, &g.sPtfFormat}, std::pair{g.bPtf1, &g.sPtfFormat1}}) {
    if (!on) continue;
    for (int code : ParseCodes(*codes)) {
      // The round-by-round decrement by places, and the best opponent by
      // his place after the round before.
      if (code == kRoundDecrement && g.bDecrType == 2) return true;
      if (code == kStrongOpponent && g.Match.qiandsType == 0) return true;
    }
  }
  return false;
}
