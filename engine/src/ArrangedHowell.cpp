/*
 * Seats teams by a Howell movement read from an ini file. PardonArrang sorts the teams, looks up
 * the section for their number and returns its round count, or 0 if there is none or the user
 * declines. After that lookupStart seats one round at a time from the sorted list and section kept
 * in the object, and it returns false until a movement has been accepted.
 */
#include "engine/ArrangedHowell.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "FixedSchedule.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/ui.h"

CArrangedHowell::CArrangedHowell(player* teams)
    : sFile(pf::JoinPath(GetProgramDir(), "HOWELLMOVEMENT.ini")), pList_(teams) {}

CArrangedHowell::~CArrangedHowell() = default;

int CArrangedHowell::PardonArrang(int mode, std::string& section) {
  if (!pList_) return 0;
  mode_ = mode;
  sorted_.clear();
  for (player* p = pList_; p; p = p->next) sorted_.push_back(p);
  std::stable_sort(sorted_.begin(), sorted_.end(),
                   [](const player* a, const player* b) { return a->number < b->number; });
  haveSorted_ = true;
  teams_ = static_cast<int>(sorted_.size());
  odd_ = teams_ % 2 != 0;
  // Movements exist for even sizes, so seven teams use H-8 and position 8 is the phantom. A
  // missing section gives 0 rounds.
  const std::string name = "H-" + std::to_string(teams_ + (odd_ ? 1 : 0));
  const int rounds = GetPrivateProfileInt(name, "SUML", 0, sFile);
  if (rounds > 0 && mode_ == 0 &&
      !CheckMovement(ReadRounds(sFile, name, rounds), teams_).repeatedSets.empty()) {
    // A deal played twice by one pair is compared with that pair's own
    // earlier result; the same set at every table of a round never repeats.
    const int answer = ui::MessageBox(pf::Format(pf::LoadStr(70100).c_str(), teams_), pf::LoadStr(70101),
                                      MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) {
      // Clearing haveSorted_ is what makes lookupStart refuse after a decline, because section_
      // may still hold an earlier name.
      sorted_.clear();
      haveSorted_ = false;
      return 0;
    }
    // In mode 1 lookupStart gives all tables the round number as their value, which removes the
    // repeats.
    mode_ = 1;
  }
  if (rounds > 0) {
    char text[512];
    std::snprintf(text, sizeof text, "当前 团队数:%d,所需轮次%d   %s ", teams_, rounds, section.c_str());
    ui::MessageBox(text);
    section_ = name;
    section = name;
    return rounds;
  }
  section_.clear();
  ui::MessageBox(pf::LoadStr(361));
  sorted_.clear();
  haveSorted_ = false;
  return 0;
}

// Reads entries of the form first:second>value; so "1:8>3;" yields 1, 8 and 3. Other characters
// are skipped, a missing number counts as 0, and an entry without its closing semicolon is
// dropped.
std::vector<CArrangedHowell::H_desk> CArrangedHowell::ParseRound(const std::string& text) {
  std::vector<H_desk> out;
  H_desk cur;
  std::string digits;
  auto number = [&] {
    const int v = digits.empty() ? 0 : std::atoi(digits.c_str());
    digits.clear();
    return v;
  };
  for (char c : text) {
    if (c == ':') {
      cur.first = number();
    } else if (c == '>') {
      cur.second = number();
    } else if (c == ';') {
      cur.value = number();
      out.push_back(cur);
      cur = H_desk{};
    } else if (c >= '0' && c <= '9') {
      digits += c;
    }
  }
  return out;
}

std::vector<std::vector<CArrangedHowell::H_desk>> CArrangedHowell::ReadRounds(const std::string& file,
                                                                             const std::string& section,
                                                                             int rounds) {
  std::vector<std::vector<H_desk>> out;
  for (int r = 1; r <= rounds; ++r)
    out.push_back(ParseRound(GetPrivateProfileString(section, "L" + std::to_string(r), "", file, 500)));
  return out;
}

CArrangedHowell::MovementCheck CArrangedHowell::CheckMovement(const std::vector<std::vector<H_desk>>& rounds,
                                                              int pairs) {
  MovementCheck check;
  std::set<std::pair<int, int>> met, played;
  auto real = [&](int pos) { return pos >= 1 && pos <= pairs; };
  for (const std::vector<H_desk>& round : rounds)
    for (const H_desk& e : round) {
      if (real(e.first) && real(e.second)) {
        // Ordering the two positions makes 3 against 5 and 5 against 3 the same meeting.
        const std::pair<int, int> meeting{std::min(e.first, e.second), std::max(e.first, e.second)};
        if (!met.insert(meeting).second) check.repeatedMeetings.push_back(meeting);
      }
      // A pair facing the phantom still sits at a table with the set.
      for (int pos : {e.first, e.second})
        if (real(pos) && !played.insert({pos, e.value}).second) check.repeatedSets.push_back({pos, e.value});
    }
  return check;
}

bool CArrangedHowell::lookupStart(int round) {
  if (section_.empty() || !haveSorted_) return false;
  const std::string text =
      GetPrivateProfileString(section_, "L" + std::to_string(round), "", sFile, 500);
  std::vector<H_desk> entries = ParseRound(text);
  if (odd_) {
    const int phantom = teams_ + 1;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const H_desk& e) {
      return e.first == phantom || e.second == phantom;
    });
    // Moves the phantom's entry to the end and keeps the order of the rest, so the table without a
    // match gets the highest number.
    if (it != entries.end()) std::rotate(it, it + 1, entries.end());
  }
  auto team = [&](int pos) -> player* {
    return pos >= 1 && pos <= teams_ ? sorted_[pos - 1] : nullptr;
  };
  int table = 0;
  for (const H_desk& e : entries) {
    ++table;
    const int value = mode_ == 0 ? e.value : round;
    player* a = team(e.first);
    player* b = team(e.second);
    auto place = [&](player* p, int side, bool alone) {
      schedule::SeatRound(p, round, table, side, alone);
      if (p && p->CurRival) p->CurRival->warning = static_cast<unsigned char>(value);
    };
    // A team counts as alone only when its opponent's position is exactly the phantom's, not for
    // some other position without a team.
    place(a, 0, b == nullptr && e.second == teams_ + 1);
    place(b, 1, a == nullptr && e.first == teams_ + 1);
  }
  // True means a movement is loaded; a round whose line is missing seats nobody.
  return true;
}
