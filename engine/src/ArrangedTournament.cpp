/*
 * Seats the players of a team tournament one round at a time. newGroup() sorts the linked player
 * list into teams, and Start() then passes the round to one of three methods: a pairing table from
 * Dks.ini, a rotation of whole teams, or a backtracking search over single players. The outcome
 * goes into each player's CurRival. PardonArrang() has to run before Start() for the ini table to
 * be used. The teams and the state of the rotation carry over between calls, so the rotation needs
 * its rounds in ascending order.
 */
#include "engine/ArrangedTournament.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/Pairing.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {

// A player without a CurRival is passed over silently. Side 0 moves first, side 1 second.
void Seat(player* p, int round, int table, int side) {
  if (!p || !p->CurRival) return;
  p->CurRival->Bout = static_cast<short>(round);
  p->CurRival->Seat = table;
  p->CurRival->order = static_cast<short>(side);
}

// The pattern may hold at most four integer conversions. Using fewer is fine, since printf ignores
// surplus arguments; text beyond 511 bytes is cut off.
std::string Format(const std::string& pattern, int a, int b = 0, int c = 0, int d = 0) {
  char text[512];
  std::snprintf(text, sizeof text, pattern.c_str(), a, b, c, d);
  return text;
}

}  // namespace

CArrangedTournament::CArrangedTournament(player* players)
    : sFile(pf::JoinPath(GetProgramDir(), "Dks.ini")), pList_(players) {}

CArrangedTournament::~CArrangedTournament() = default;

// Teams stand in the order in which their troop first turns up in the list, and the letters in
// ByCode() depend on that order. The old Team objects die here along with their met lists, so
// earlier pointers to them no longer hold.
void CArrangedTournament::newGroup() {
  teams_.clear();
  players_ = 0;
  for (player* p = pList_; p; p = p->next) {
    ++players_;
    auto it = std::find_if(teams_.begin(), teams_.end(),
                           [&](const std::unique_ptr<Team>& t) { return t->name == p->troop; });
    Team* t;
    if (it == teams_.end()) {
      // The unique_ptr keeps a Team at a fixed address while the vector grows; met and pairs_ hold
      // raw pointers to it.
      teams_.push_back(std::make_unique<Team>());
      t = teams_.back().get();
      t->name = p->troop;
    } else {
      t = it->get();
    }
    // Keeps members ascending by number, with equal numbers in list order.
    auto pos = std::upper_bound(t->members.begin(), t->members.end(), p,
                                [](const player* a, const player* b) { return a->number < b->number; });
    t->members.insert(pos, p);
    t->colourSum += p->ColorBalance;
  }
  equalSize_ = true;
  // Sizes 4, 4, 3 end with smallest_ 3 and equalSize_ false; once all sizes agree, smallest_ is
  // the common team size.
  smallest_ = teams_.empty() ? 0 : static_cast<int>(teams_.front()->members.size());
  for (const auto& t : teams_) {
    const int n = static_cast<int>(t->members.size());
    if (n != smallest_) equalSize_ = false;
    smallest_ = std::min(smallest_, n);
  }
  built_ = true;
}

bool CArrangedTournament::PardonArrang(std::string& section) {
  newGroup();
  const int teams = static_cast<int>(teams_.size());
  if (teams <= 1) {
    ui::MessageBox(pf::LoadStr(358));
    return false;
  }
  if (!equalSize_) {
    ui::MessageBox(pf::LoadStr(359));
    return false;
  }
  // An odd number of teams of odd size makes an odd total, such as 3 x 5 = 15, which cannot be
  // split into pairs.
  if (teams % 2 && smallest_ % 2) {
    ui::MessageBox(pf::LoadStr(360));
    return false;
  }
  const std::string name = "D" + std::to_string(teams) + "-" + std::to_string(smallest_);
  // Six teams of four look up section "D6-4". A missing section or key yields 0 and is refused
  // below.
  const int rounds = GetPrivateProfileInt(name, "SUML", 0, sFile);
  if (rounds < 1) {
    ui::MessageBox(pf::LoadStr(361));
    return false;
  }
  chosen_ = true;
  section_ = name;
  nRounds = rounds;
  section = name;
  return ui::MessageBox(Format(pf::LoadStr(362), teams, smallest_, players_, rounds), "",
                        MB_OKCANCEL) == IDOK;
}

bool CArrangedTournament::Start(int round) {
  if (!built_) newGroup();
  if (chosen_) return lookupStart(round);
  // Rotation needs an even number of teams so that each gets a partner, and equal sizes so that
  // each member gets an opponent.
  if (teams_.size() % 2 == 0 && smallest_ % 2 == 0 && equalSize_) return RotateStart(round);
  return SearchStart(round);
}

// Turns a code such as "B3" into the third member of the second team. The digit is a position in
// the sorted members, not the player's own number; anything out of range gives nullptr.
player* CArrangedTournament::ByCode(const std::string& code) const {
  size_t i = 0;
  while (i < code.size() && code[i] == ' ') ++i;
  if (i >= code.size() || code[i] < 'A' || code[i] > 'Z') return nullptr;
  const size_t team = static_cast<size_t>(code[i] - 'A');
  const int member = std::atoi(code.c_str() + i + 1);
  if (team >= teams_.size()) return nullptr;
  const auto& m = teams_[team]->members;
  if (member < 1 || member > static_cast<int>(m.size())) return nullptr;
  return m[static_cast<size_t>(member - 1)];
}

bool CArrangedTournament::lookupStart(int round) {
  // Cleared first, so that a player the table does not name is left with Seat 0 instead of an old
  // one.
  for (player* p = pList_; p; p = p->next)
    if (p->CurRival) p->CurRival->Seat = 0;
  const std::string key = "L" + std::to_string(round);
  const std::string text = GetPrivateProfileString(section_, key, "", sFile, 500);
  std::vector<std::string> pairs;
  SplitString(pairs, text, ';');
  int table = 0;
  for (const std::string& pair : pairs) {
    if (pair.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    std::vector<std::string> codes;
    SplitString(codes, pair, '-');
    if (codes.size() != 2) return false;
    // Counted before the codes are resolved, so a pair with an unknown code still uses up its
    // table number.
    ++table;
    // The round number stays as the data manager set it.
    auto place = [&](player* p, int side) {
      if (!p || !p->CurRival) return;
      p->CurRival->Seat = table;
      p->CurRival->order = static_cast<short>(side);
    };
    place(ByCode(codes[0]), 0);
    place(ByCode(codes[1]), 1);
  }
  return true;
}

bool CArrangedTournament::RotateStart(int round) {
  const int size = smallest_;
  // With teams of 4, rounds 1 to 4 give cycles 0 to 3 against the same team, and round 5 starts
  // again at 0 with new partners.
  const int cycle = (round - 1) % size;
  if (cycle == 0 || pairs_.empty()) {
    pairs_.clear();
    for (auto& t : teams_) t->taken = false;
    const size_t n = teams_.size();
    for (size_t k = 0; k < n; ++k) {
      // The first choice of partner moves on by one team at each new pairing.
      Team* a = teams_[(rotationTeam_ + k) % n].get();
      if (a->taken) continue;
      Team* partner = nullptr;
      for (auto& b : teams_) {
        if (b.get() == a || b->taken) continue;
        if (std::find(a->met.begin(), a->met.end(), b.get()) != a->met.end()) continue;
        partner = b.get();
        break;
      }
      if (!partner) {
        // Every team has met every other one: the rotation is complete.
        ui::MessageBox(Format(pf::LoadStr(65360), round));
        pairs_.clear();
        return false;
      }
      a->taken = partner->taken = true;
      a->met.push_back(partner);
      partner->met.push_back(a);
      pairs_.emplace_back(a, partner);
    }
    rotationTeam_ = (rotationTeam_ + 1) % n;
  }
  int table = 0;
  for (auto& [a, b] : pairs_) {
    for (int t = 0; t < size; ++t) {
      ++table;
      player* pa = a->members[static_cast<size_t>(t)];
      // The shift gives each member a different opponent in each cycle: with size 4 and cycle 1,
      // member 0 meets 1 and member 3 meets 0.
      player* pb = b->members[static_cast<size_t>((t + cycle) % size)];
      const bool aFirst = (table % 2 == 1) == (cycle % 2 == 0);
      Seat(pa, round, table, aFirst ? 0 : 1);
      Seat(pb, round, table, aFirst ? 1 : 0);
    }
  }
  return true;
}

// Depth-first search: each table takes the first free player as head and tries opponents from
// other teams, undoing earlier tables at a dead end.
bool CArrangedTournament::SearchStart(int round) {
  std::vector<player*> all;
  std::vector<const Team*> teamOf;
  for (const auto& t : teams_)
    for (player* p : t->members) {
      all.push_back(p);
      teamOf.push_back(t.get());
    }
  if (round % 2 == 0) {
    std::reverse(all.begin(), all.end());
    std::reverse(teamOf.begin(), teamOf.end());
  }
  const size_t n = all.size();
  const size_t tables = n / 2;
  if (tables == 0) return true;
  const size_t start = static_cast<size_t>(round - 1) % n;
  std::vector<bool> busy(n, false);
  std::vector<std::pair<size_t, size_t>> chosen;
  std::vector<size_t> nextCandidate;  // per table: where the opponent search resumes
  long long attempts = 0;

  auto head = [&]() -> size_t {
    for (size_t k = 0; k < n; ++k) {
      const size_t i = (start + k) % n;
      if (!busy[i]) return i;
    }
    return n;
  };
  nextCandidate.push_back(0);
  // On entry nextCandidate has one element more than chosen: the resume point of the table now
  // being filled.
  while (chosen.size() < tables) {
    const size_t h = head();
    size_t j = nextCandidate.back();
    bool found = false;
    for (; j < n; ++j) {
      if (j == h || busy[j] || teamOf[j] == teamOf[h]) continue;
      // Only free candidates from another team count towards the limit. Running over it leaves
      // found false, and the check below then ends the search.
      if (++attempts > maxAttempts) break;
      if (pairing::HaveMet(all[h], all[j], round, pairing::MeetRule::Classic)) continue;
      found = true;
      break;
    }
    if (found) {
      busy[h] = busy[j] = true;
      // After a step back, head() returns the same player again because busy is restored, so
      // resuming at j + 1 does not retry the rejected pair.
      nextCandidate.back() = j + 1;
      chosen.emplace_back(h, j);
      nextCandidate.push_back(0);
      continue;
    }
    // This table cannot be filled: take back the one before and try its
    // next candidate.
    nextCandidate.pop_back();
    if (chosen.empty() || attempts > maxAttempts) {
      ui::MessageBox(Format("拆对 %d", static_cast<int>(std::min<long long>(attempts, 2147483647))));
      return false;
    }
    busy[chosen.back().first] = busy[chosen.back().second] = false;
    chosen.pop_back();
  }
  int table = 0;
  for (auto [h, j] : chosen) {
    ++table;
    player* a = all[h];
    player* b = all[j];
    int va = pairing::ColourValue(a, false), vb = pairing::ColourValue(b, false);
    // Equal personal values fall back on the team sums gathered in newGroup(), and equal sums on
    // the parity of the table.
    if (va == vb) {
      va = teamOf[h]->colourSum;
      vb = teamOf[j]->colourSum;
    }
    bool aFirst;
    if (va != vb) aFirst = va < vb;  // the larger colour value moves second
    else aFirst = table % 2 == 1;
    Seat(a, round, table, aFirst ? 0 : 1);
    Seat(b, round, table, aFirst ? 1 : 0);
  }
  return true;
}
