/*
 * Creates the rounds and matches of a knock-out section, of the losers' section beside it and of
 * the final that joins the two. Each builder sets Serial and StartRound first, because round
 * numbers and match codes derive from them, then makes matches round by round and links each to
 * its sources. The winners' section must be built before the losers' one, and both before the
 * final. A losers' section follows a template file if it can and otherwise a computed plan.
 */
#include <deque>

#include "pairboard/Bracket.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"

namespace {
// Shared by all losers' sections; empty means the program's own folder.
std::string g_templateFolder;

// The non-empty parts of a text split at `sep`.
std::vector<std::string> Parts(const std::string& text, char sep) {
  std::vector<std::string> all, out;
  SplitString(all, text, sep);
  for (std::string& p : all)
    if (!p.empty()) out.push_back(std::move(p));
  return out;
}
}  // namespace

// StartRound must be set already, since the absolute round number is taken from it. The section
// owns the record, and place is filled in later.
RoundsMis* CElminBox::AddRound(int index, int count) {
  auto* r = new RoundsMis;
  r->index = index;
  r->round = StartRound + index;
  r->count = count;
  RoundsList.push_back(r);
  RegisterRound(r);
  return r;
}

// Appends to the round's chain through prev, which the caller starts at null for each round. The
// match has no owner until the caller passes it to AddChild.
CDiskBox* CElminBox::NewMatch(RoundsMis* round, CDiskBox*& prev, int counter) {
  auto* d = new CDiskBox("disk", "", "", "", 0, 1);
  if (prev) {
    prev->pNextInRound = d;
    d->pPrevInRound = prev;
  } else {
    round->pFirst = d;
  }
  prev = d;
  // The section's letter followed by the match's: serial 1 with counter 0 gives BA, and with
  // counter 26 BA1.
  d->code = MatchLetter(Serial) + MatchLetter(counter);
  d->Rounds = round->round;
  return d;
}

// Counts from the last round back: rounds of 4, 2 and 1 matches with first 1 get places 4, 2 and
// 1.
void CElminBox::SetPlacesFrom(int first) {
  int counter = first;
  for (auto it = RoundsList.rbegin(); it != RoundsList.rend(); ++it) {
    (*it)->place = counter;
    counter += (*it)->count;
  }
}

namespace {
// Sets a slot's text while it is empty.
void EmptyText(CDiskBox* d, int slot, const std::string& text) {
  // labels[0] belongs to the match label, so the slots use 1 and 2.
  d->labels[1 + slot] = text;
  d->Slot(slot)->szString = text;
}
void Label(CDiskBox* d, const std::string& text) {
  d->labels[0] = text;
  d->Thtx->szString = text;
}
}  // namespace

// Expects an empty RoundsList, as rounds are only added. With a parent, entrants is ignored: the
// field is the visible matches of the parent's round, whose losers play on here.
bool CElminBox::CreateElimRounds(unsigned entrants, int serial, int startRound, int winnerPlace, CElminBox* parent,
                                 int parentRound, bool carryResults) {
  Serial = serial;
  pParentBox = parent;
  ParentRound = parentRound;
  StartRound = startRound;
  WinnerPlace = winnerPlace;
  if (IdeCode.empty()) IdeCode = NewIdeCode();
  std::vector<CDiskBox*> seeds;  // a son section's entrants: the parent matches whose losers come
  unsigned n = entrants;
  if (parent) {
    RoundsMis* pr = parent->RoundByIndex(parentRound);
    if (pr) {
      WinnerPlace = pr->place;
      if (startRound == 0) StartRound = parent->StartRound + parentRound + 1;
      for (CDiskBox* d = pr->pFirst; d; d = d->pNextInRound)
        if (!d->bHidden) seeds.push_back(d);
    }
    // Also covers a parent round that was not found, since seeds is then empty; only past this
    // point may pr be used.
    if (seeds.size() < 2) return false;
    pr->pSon = this;
    n = static_cast<unsigned>(seeds.size());
  }
  playSum = 1;
  RoundCount = 0;
  // Rounds the field up to a power of two: 5 entrants give playSum 8 and 3 rounds.
  while (static_cast<unsigned>(playSum) < n) {
    playSum *= 2;
    ++RoundCount;
  }
  if (n <= 1) {
    playSum = 1;
    RoundCount = 0;
    return !parent;
  }
  std::vector<CDiskBox*> order(static_cast<size_t>(playSum), nullptr);
  if (parent) {
    std::copy(seeds.begin(), seeds.end(), order.begin());
    // Unused places are null entries, and SeedOrder arranges the list with them. A full field
    // keeps the parent's order.
    if (seeds.size() != static_cast<size_t>(playSum)) order = SeedOrder(order, true);
  }
  auto* asElim = dynamic_cast<CEliminateBox*>(this);
  const bool sealed = asElim && asElim->Seal;
  int counter = 0;
  size_t cursor = 0;  // next feeding match, in creation order
  size_t seedAt = 0;
  std::vector<CDiskBox*> made;
  int matches = playSum / 2;
  for (int j = 0; j < RoundCount; ++j, matches /= 2) {
    RoundsMis* round = AddRound(j, matches);
    CDiskBox* prev = nullptr;
    int slotText = 1;
    for (int k = 0; k < matches; ++k) {
      CDiskBox* d = NewMatch(round, prev, counter++);
      if (sealed && j == RoundCount - 1) {
        Label(d, WinnerPlace == 0 ? "冠军" : pf::Format("第%d", WinnerPlace));
        d->bFinal = 1;
      } else {
        Label(d, d->code);
      }
      if (j == 0) {
        // Match k of the first round gets the numbers 2k+1 and 2k+2. In a son section a slot with
        // a source shows that match's code instead.
        EmptyText(d, 0, pf::Format("选手%d", slotText++));
        EmptyText(d, 1, pf::Format("选手%d", slotText++));
        d->Seal = 0;
        if (parent)
          for (int s = 0; s < 2; ++s) {
            CDiskBox* src = order[seedAt++];
            if (!src) continue;
            src->pLoseTo = d;
            d->pSource[s] = src;
            EmptyText(d, s, src->code);
          }
      } else {
        for (int s = 0; s < 2; ++s) {
          // made is in creation order, so the cursor pairs neighbours: with 8 places, match 4
          // takes the winners of 0 and 1, and match 6 those of 4 and 5.
          CDiskBox* src = made[cursor++];
          src->SetLink(d, 0);
          d->pSource[s] = src;
          EmptyText(d, s, src->code);
        }
      }
      d->on = k;
      made.push_back(d);
      AddChild(d);
    }
  }
  SetPlacesFrom(WinnerPlace + 1);
  if (parent && !RoundsList.empty()) {
    for (CDiskBox* d = RoundsList.front()->pFirst; d; d = d->pNextInRound) {
      if (carryResults)
        for (int s = 0; s < 2; ++s) {
          CDiskBox* src = d->pSource[s];
          // Only results 0 to 3 name a loser; for any other the slot stays without a player. With
          // 0 or 3 it is player 1, with 1 or 2 player 0.
          if (!src || src->Result < 0 || src->Result > 4 || src->Result == 4) continue;
          player* loser = (src->Result == 0 || src->Result == 3) ? src->players[1] : src->players[0];
          d->SetPlayer(loser, s, true);
        }
      // A slot without a source has no opponent to offer, so the other side wins at once. This
      // waits until the whole tree is linked.
      if (!d->pSource[1])
        d->SetResult(0, true);
      else if (!d->pSource[0])
        d->SetResult(1, true);
    }
  }
  return true;
}

// ---- the losers' side ----

void CDefeatBox::SetTemplateFolder(const std::string& folder) { g_templateFolder = folder; }

std::string CDefeatBox::TemplateFile(int type) {
  const std::string dir = g_templateFolder.empty() ? GetProgramDir() : g_templateFolder;
  return pf::JoinPath(dir, type == 1 ? "DefeatTt.ini" : "DefeatTt_wq.ini");
}

void CDefeatBox::CreateDefeatRounds(CElminBox* winners, int serial, int startRound, int winnerPlace) {
  if (!winners) return;
  // Without a usable template the computed plan takes over, and iType becomes 0 so that the saved
  // section says so.
  if (iType != 0 && LoadDefeatTemplate(winners, serial, startRound, winnerPlace)) return;
  iType = 0;
  WinnerPlace = winnerPlace;
  StartRound = startRound;
  Serial = serial;
  pParentBox = winners;
  if (IdeCode.empty()) IdeCode = NewIdeCode();
  CreateGenericRounds(winners);
  SetPlacesFrom(WinnerPlace);
}

bool CDefeatBox::LoadDefeatTemplate(CElminBox* winners, int serial, int startRound, int winnerPlace) {
  pf::ProfileFile ini;
  ini.Load(TemplateFile(iType));
  // The template has one section per draw size, named by the winners' playSum, with SUML rows
  // called L1, L2 and so on.
  const std::string section = pf::Format("%d", winners->playSum);
  const int n = ini.GetInt(section, "SUML", 0);
  if (n == 0) return false;
  Offset = static_cast<float>(pf::ParseDouble(ini.Get(section, "OFFSET", "0", 20)));
  pParentBox = winners;
  // The first round of the winners' side sends half its field here, so 16 becomes 8.
  playSum = winners->playSum / 2;
  StartRound = startRound;
  WinnerPlace = winnerPlace;
  Serial = serial;
  if (IdeCode.empty()) IdeCode = NewIdeCode();
  for (RoundsMis* r : RoundsList) delete r;
  RoundsList.clear();
  int counter = 0;
  for (RoundCount = 0; RoundCount < n;) {
    if (!AddTemplateRound(ini.Get(section, pf::Format("L%d", RoundCount + 1), "", 500), counter)) break;
    ++RoundCount;
  }
  SetPlacesFrom(WinnerPlace);
  return true;
}

// A row holds matches split by ';', each with two sides split by '-'. A side reads like B[1:2],
// round 1 and match 2: B means this section, another letter the winners' one. RoundCount must
// still be the index of this row.
bool CDefeatBox::AddTemplateRound(const std::string& row, int& counter) {
  const std::vector<std::string> specs = Parts(row, ';');
  if (specs.empty()) return false;
  RoundsMis* round = AddRound(RoundCount, static_cast<int>(specs.size()));
  CDiskBox* prev = nullptr;
  for (size_t i = 0; i < specs.size(); ++i) {
    const std::vector<std::string> sides = Parts(specs[i], '-');
    if (sides.size() != 2) return false;
    CDiskBox* src[2] = {nullptr, nullptr};
    bool own[2] = {false, false};
    for (int s = 0; s < 2; ++s) {
      const std::string& ref = sides[static_cast<size_t>(s)];
      // The shortest valid side has six characters, and the substr below then takes the three
      // between the brackets.
      if (ref.size() < 6 || ref[1] != '[' || ref.back() != ']') return false;
      const std::vector<std::string> nums = Parts(ref.substr(2, ref.size() - 3), ':');
      if (nums.size() != 2) return false;
      own[s] = ref[0] == 'B';
      src[s] = FindRoundMatch(own[s] ? static_cast<CElminBox*>(this) : pParentBox,
                              static_cast<int>(pf::ParseInt(nums[0])), static_cast<int>(pf::ParseInt(nums[1])));
      // Sources must exist already, so a row can only refer to the winners' matches and to losers'
      // matches made before. Checking both sides first means no match is made for a bad entry.
      if (!src[s]) return false;
    }
    CDiskBox* d = NewMatch(round, prev, counter++);
    Label(d, d->code);
    if (!own[0] || !own[1]) d->Seal = 0;
    for (int s = 0; s < 2; ++s) {
      d->pSource[s] = src[s];
      EmptyText(d, s, src[s]->code);
      // Within this section the winner moves on; from the winners' side it is the loser who drops
      // in.
      src[s]->SetLink(d, own[s] ? 0 : 1);
    }
    d->on = static_cast<int>(i);
    AddChild(d);
  }
  return true;
}

namespace {

// The matches of winners' round `r`, ordered for losers' round `a`.
void CollectRoundPool(CElminBox* winners, std::deque<CDiskBox*>& pool, int r, int a) {
  std::vector<std::vector<CDiskBox*>> entries;
  for (CDiskBox* d : winners->Matches()) {
    if (d->Rounds != r) continue;
    // For the first losers' round neighbouring matches stay together as a pair, so that their
    // losers meet each other.
    if (a == 0 && !entries.empty() && entries.back().size() == 1)
      entries.back().push_back(d);
    else
      entries.push_back({d});
  }
  if (entries.size() > 1) {
    entries = SeedOrder(entries, true);
    // Swaps every second pair of entries: 2 with 3, then 6 with 7.
    for (size_t g = 0; g + 1 < entries.size(); g += 2)
      if ((g / 2) % 2 == 1) std::swap(entries[g], entries[g + 1]);
  }
  for (const auto& e : entries)
    for (CDiskBox* d : e) {
      // Odd losers' rounds take the pool in reverse order.
      if (a != 0 && a % 2 == 1)
        pool.push_front(d);
      else
        pool.push_back(d);
    }
}

}  // namespace

// Alternates rounds that take in losers with rounds among survivors. In it d is the matches of the
// next round, f the size of the last winners' round taken in, and l how many newcomers the next
// round has. Winners' rounds of 4, 2 and 1 give losers' rounds of 2, 2, 1 and 1.
void CDefeatBox::CreateGenericRounds(CElminBox* winners) {
  std::deque<CDiskBox*> pool;
  CollectRoundPool(winners, pool, winners->StartRound + 0, 0);
  const int c = static_cast<int>(pool.size());
  playSum = c;
  int d = c / 2;
  for (RoundsMis* r : RoundsList) delete r;
  RoundsList.clear();
  RoundCount = 0;
  int counter = 0, f = c, w = 1, l = 0;
  bool alt = false;
  size_t cursor = 0;
  std::vector<CDiskBox*> made;
  while (d > 0) {
    RoundsMis* round = AddRound(RoundCount, d);
    CDiskBox* prev = nullptr;
    for (int k = 0; k < d; ++k) {
      CDiskBox* m = NewMatch(round, prev, counter++);
      Label(m, m->code);
      auto fromPrevious = [&](int s) {
        if (cursor >= made.size()) return;
        CDiskBox* src = made[cursor++];
        src->SetLink(m, 0);
        m->pSource[s] = src;
        EmptyText(m, s, src->code);
      };
      auto fromPool = [&](int s) {
        m->Seal = 0;
        if (pool.empty()) return;
        CDiskBox* src = pool.front();
        pool.pop_front();
        src->SetLink(m, 1);
        m->pSource[s] = src;
        EmptyText(m, s, src->code);
      };
      if (RoundCount == 0) {
        fromPool(0);
        fromPool(1);
      } else if (alt) {
        fromPrevious(0);
        // The first l matches take a newcomer in slot 1; the rest pair two survivors.
        if (k < l && l > 0) fromPool(1); else fromPrevious(1);
      } else {
        // Here the newcomers go to the last l matches, in slot 0: with d 3 and l 2, match 0 has
        // two survivors and matches 1 and 2 one newcomer each.
        if (k < d - l || l < 1) fromPrevious(0); else fromPool(0);
        fromPrevious(1);
      }
      m->on = k;
      made.push_back(m);
      AddChild(m);
    }
    ++RoundCount;
    l = 0;
    if (f < 1) {
      d = d > 1 ? d / 2 : 0;
      continue;
    }
    // The field of the next round if losers join: d survivors plus the next winners' round, half
    // as large as the last. An odd field cannot be paired, so the survivors play a round alone
    // first. The 4 and 8 case, reached with 64 entrants, does the same although its field is even.
    const int s = f / 2 + d;
    if (s % 2 == 1 || (f == 4 && d == 8)) {
      d = d / 2;
      continue;
    }
    int collected = -1;
    if (pool.empty()) {
      CollectRoundPool(winners, pool, winners->StartRound + w, RoundCount);
      f = static_cast<int>(pool.size());
      collected = f;
      ++w;
      alt = !alt;
    }
    l = collected >= 0 ? collected : f;
    // A single newcomer comes from the winners' final, so no more will follow and later rounds
    // only halve.
    if (l == 1) f = 0;
    d = s / 2;
  }
}

// ---- the deciding area ----

void CDoDefeatBox::CreateFinal(CElminBox* winners, CElminBox* losers, int serial) {
  if (!winners || !losers) return;
  pWinners = winners;
  pLosers = losers;
  Serial = DoDeSerial = serial;
  playSum = 2;
  // Both sections must be finished, because this final starts after the last losers' round.
  StartRound = losers->StartRound + losers->RoundCount;
  if (IdeCode.empty()) IdeCode = NewIdeCode();
  const std::vector<CDiskBox*> wm = winners->Matches(), lm = losers->Matches();
  if (wm.empty() || lm.empty()) return;
  // Matches come back in creation order, so the last one is the section's final.
  CDiskBox* wFinal = wm.back();
  CDiskBox* lFinal = lm.back();

  auto* gf = new CDiskBox("disk", "", "", "", 0, 0);
  gf->code = MatchLetter(Serial) + MatchLetter(0);
  gf->bFinal = 1;
  Label(gf, gf->code);
  gf->pSource[0] = wFinal;
  gf->pSource[1] = lFinal;
  wFinal->SetLink(gf, 0);
  lFinal->SetLink(gf, 0);
  EmptyText(gf, 0, wFinal->code);
  EmptyText(gf, 1, lFinal->code);
  gf->Rounds = StartRound;
  gf->on = 1;

  auto* rp = new CDiskBox("disk", "", "", "", 0, 0);
  rp->code = MatchLetter(Serial) + MatchLetter(1);
  rp->bFinal = 1;
  rp->Bepeat = 1;
  Label(rp, "冠军");
  // The second match hangs on the loser's link of the first, and its slot texts are in the
  // opposite order.
  gf->SetLink(rp, 1);
  EmptyText(rp, 0, lFinal->code);
  EmptyText(rp, 1, wFinal->code);
  rp->pSource[1] = wFinal;
  rp->Rounds = StartRound + 1;
  rp->on = 2;
  pGrandFinal = gf;
  pRepeat = rp;

  for (RoundsMis* r : RoundsList) delete r;
  RoundsList.clear();
  RoundsMis* r0 = AddRound(0, 1);
  r0->place = 2;
  // Set by hand because these matches do not go through NewMatch, which would fill pFirst.
  r0->pFirst = gf;
  RoundsMis* r1 = AddRound(1, 1);
  r1->place = 2;
  r1->pFirst = rp;
  RoundCount = 2;
  AddChild(gf);
  AddChild(rp);
  auto* header = new CRoundsBox(StartRound, 0);
  // With no flags HitTest never returns this header.
  header->flags = 0;
  header->pRound = r0;
  AddChild(header);
}
