// Standings of random Swiss groups against values recorded earlier: every
// total, opponent value and place must come out with the same bits. The
// groups vary the points, the cut settings, the compensation for byes and
// unplayed rounds and the tie-break lists; each group's values are folded into
// one hash per field, so a change names the group and the field it touched.
//
// To record the values afresh (only after a deliberate change of a result),
// run the test with TAVRIX_STANDINGS_RECORD=<file> and put the file's lines
// into standings_record.inc.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

// Builds random Swiss groups from fixed seeds, lets CScoreSum compute their standings and compares
// hashes of the results with recorded lines. RandomGroup takes settings, entrants and results from
// one Rng, so the number and order of its draws are part of the recorded data: an extra draw
// changes what follows it. After BeginSum has filled the entrants and round rows, Line writes the
// seed, then the float, integer and row hashes. FieldName maps a position in that line back to a
// name, so it must keep to the same order as Line and the two field tables.
const char* const kRecorded[] = {
#include "standings_record.inc"
    nullptr,
};
// Leaves out the closing nullptr, which keeps the array valid even when the included file has no
// lines: 40 recorded lines give 41 elements and a count of 40.
constexpr size_t kRecordedCount = std::size(kRecorded) - 1;

// A small, portable generator: the groups must be the same on every library.
struct Rng {
  std::uint64_t s;
  // The state must not be zero, because shifts and xors of zero stay zero for good. The + 1 gives
  // seed 0 the state 1.
  explicit Rng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // Each call changes the whole 64-bit state and returns its bits 11 to 42, so the result depends
  // on how many calls came before.
  std::uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<std::uint32_t>(s >> 11);
  }
  // Gives 0 to n - 1. n must be above zero, as it is the divisor, and the unsigned cast keeps the
  // remainder from being negative.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
};

struct FloatField {
  const char* name;
  float player::*f;
};
struct IntField {
  const char* name;
  int player::*f;
};
// An entry's place here is its hash's place in the line. Adding, removing or moving one shifts the
// later columns and calls for new recorded values.
const FloatField kFloats[] = {
    {"integral", &player::integral},     {"zjf", &player::zjf},
    {"dszjf", &player::dszjf},           {"Cumulative", &player::Cumulative},
    {"Fide", &player::Fide},             {"SmallMark", &player::SmallMark},
    {"VictorySum", &player::VictorySum}, {"DeuceSum", &player::DeuceSum},
    {"FailSum", &player::FailSum},       {"MaxDsf", &player::MaxDsf},
    {"MaxDszf", &player::MaxDszf},       {"MinDsf", &player::MinDsf},
    {"average", &player::average},       {"average_1", &player::average_1},
    {"average_2", &player::average_2},   {"IRatingSum", &player::IRatingSum},
    {"Ra", &player::Ra},                 {"Dp", &player::Dp},
    {"DpH", &player::DpH},               {"DpL", &player::DpL},
    {"We", &player::We},                 {"WeC", &player::WeC},
    {"W", &player::W},                   {"DR", &player::DR},
    {"Berger", &player::Berger},         {"stts", &player::stts},
    {"headjf", &player::headjf},         {"Winrate", &player::Winrate},
    {"summation", &player::summation},   {"Zvic", &player::Zvic},
    {"CycleSum", &player::CycleSum},     {"VVictorySum", &player::VVictorySum},
    {"FFailSum", &player::FFailSum},     {"qianjf", &player::qianjf},
};
const IntField kInts[] = {
    {"compositor", &player::compositor}, {"Bou", &player::Bou},
    {"EffectiveBou", &player::EffectiveBou}, {"vicSum", &player::vicSum},
    {"DeuSum", &player::DeuSum},         {"FaiSum", &player::FaiSum},
    {"vicCSum", &player::vicCSum},       {"DeuCSum", &player::DeuCSum},
    {"FaiCSum", &player::FaiCSum},       {"victory", &player::victory},
    {"BackBou", &player::BackBou},       {"ConVic", &player::ConVic},
    {"MinDsfBou", &player::MinDsfBou},   {"AbSeriesSum", &player::AbSeriesSum},
    {"Dqhs", &player::Dqhs},             {"qiands", &player::qiands},
    {"qianjfsum", &player::qianjfsum},   {"bUnplayedDraw", &player::bUnplayedDraw},
};

// An FNV-1a step over the four bytes, lowest first. Taking the bytes by shifts makes the hash
// independent of the machine's byte order, and multiplying after each xor makes it depend on the
// order of the values.
std::uint64_t Fold(std::uint64_t h, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    h ^= (v >> (8 * i)) & 0xFF;
    h *= 0x100000001B3ull;
  }
  return h;
}
// Copies the raw bits, so a difference in the last binary digit or between 0.0 and -0.0 counts as
// a change.
std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

const char* const kFormats[] = {
    "1;2;4;19;7;", "1;20;22;25;26;28;29;", "35;37;39;40;41;14;", "3;9;10;18;27;5;17;",
    "0;31;33;36;38;23;24;", "13;8;11;12;30;34;16;",
};

// One random group: `n` entrants over `rounds` rounds paired on points, with
// byes, forfeits, withdrawals and unpaired rounds; settings from `seed`.
struct RandomGroup : Field {
  int rounds = 0;
  int sumBout = 0;

  explicit RandomGroup(int seed) {
    Rng rng(static_cast<std::uint64_t>(seed));
    // Every fifth seed makes a large group of 120 to 239 entrants; the others have 3 to 42.
    const int n = seed % 5 == 0 ? 120 + rng.Below(120) : 3 + rng.Below(40);
    rounds = 3 + rng.Below(7);
    fGroup& g = group;
    static const float kPoints[][3] = {{2, 1, 0}, {1, 0.5f, 0}, {3, 1, 0}, {2.5f, 1.25f, 0.5f}};
    // The row holds the points for a win, a draw and a loss, in that order.
    const float* pts = kPoints[rng.Below(4)];
    g.victory = g.victory_h = pts[0];
    g.deuce = g.deuce_h = pts[1];
    g.fail = g.fail_h = pts[2];
    // In about a third of the groups a draw is worth more on side 1: with the row 2, 1, 0 it gives
    // 1 to side 0 and 1.25 to side 1.
    if (rng.Below(3) == 0) g.deuce_h = pts[1] + 0.25f;
    // The bound must equal the number of entries in kFormats.
    g.sPtfFormat = kFormats[rng.Below(6)];
    g.iMaximal = static_cast<short>(rng.Below(3));
    g.iMinimum = static_cast<short>(rng.Below(3));
    g.fide = static_cast<BYTE>(rng.Below(3));
    g.bBoutNull = rng.Below(2);
    g.bBoutNullType = static_cast<BYTE>(rng.Below(8));
    g.fBoutNulldat = 0.5f * static_cast<float>(rng.Below(4));
    g.Match.bWaiverCp = rng.Below(2);
    g.bSumScore = static_cast<BYTE>(rng.Below(3));
    g.bVictory = static_cast<BYTE>(rng.Below(3));
    g.bDecrement = rng.Below(2);

    std::vector<player*> ps;
    for (int i = 0; i < n; ++i) {
      player* p = Add("P" + std::to_string(i + 1), i + 1, 1200.0f + static_cast<float>(rng.Below(1400)),
                      rng.Below(3) != 0);
      p->Auxiliary = 0.5f * static_cast<float>(rng.Below(5));
      p->sumwarning = rng.Below(4) == 0 ? 1 : 0;
      ps.push_back(p);
    }
    // This tally serves only the pairing below. It shares its index with ps and gone.
    std::vector<float> points(static_cast<size_t>(n), 0.0f);
    std::vector<bool> gone(static_cast<size_t>(n), false);
    // The last round is paired but has no results yet in one group of three.
    const bool lastOpen = rng.Below(3) == 0;
    for (int b = 1; b <= rounds; ++b) {
      const bool open = lastOpen && b == rounds;
      std::vector<int> order;
      for (int i = 0; i < n; ++i) {
        // An entrant who has withdrawn is left out without a draw from rng; the others sit out
        // with a chance of 1 in 25. Both still get a row for the round.
        if (gone[static_cast<size_t>(i)] || rng.Below(25) == 0) {
          Row(ps[static_cast<size_t>(i)], b, -1, RESULT_OUT, 0.0f);
          continue;
        }
        order.push_back(i);
      }
      // On points, with a little noise so that neighbours do not always meet.
      std::vector<std::pair<float, int>> keyed;
      // The noise is at most 0.49, so an entrant can pass one who is 0.25 ahead but not one who is
      // 0.5 ahead.
      for (int i : order) keyed.push_back({points[static_cast<size_t>(i)] + 0.01f * rng.Below(50), i});
      // Equal keys must keep their entrant order. An unstable sort could order them differently on
      // another library and so change the pairings.
      std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& c) { return a.first > c.first; });
      int seat = 1;
      size_t t = 0;
      // Testing t + 1 also covers an empty list. With five keys the pairs are 0-1 and 2-3, and t
      // ends at 4, the entrant left over.
      for (; t + 1 < keyed.size(); t += 2, ++seat) {
        const int a = keyed[t].second, c = keyed[t + 1].second;
        const bool swap = rng.Below(2) == 0;
        player* first = ps[static_cast<size_t>(swap ? c : a)];
        player* second = ps[static_cast<size_t>(swap ? a : c)];
        // The indices follow the swap, so the points below are added to the entrants who really
        // sat on sides 0 and 1.
        const int ia = swap ? c : a, ic = swap ? a : c;
        if (open) {
          Row(first, b, seat, RESULT_NONE, 0.0f, 0);
          Row(second, b, seat, RESULT_NONE, 0.0f, 1);
          continue;
        }
        const int roll = rng.Below(20);
        int ra, rb, kind = 0;
        // Of 20 rolls, 8 are wins for the first side, 6 for the second, 4 are draws, and one each
        // ends in a forfeit or a withdrawal by the second.
        if (roll < 8) ra = RESULT_WIN, rb = RESULT_LOSS;
        else if (roll < 14) ra = RESULT_LOSS, rb = RESULT_WIN;
        else if (roll < 18) ra = rb = RESULT_DRAW;
        else if (roll == 18) ra = RESULT_WIN, rb = RESULT_FORFEITED, kind = 2;
        else ra = RESULT_WIN, rb = RESULT_WITHDRAWN, kind = 2;
        auto score = [&](int res, int side) {
          if (res == RESULT_WIN) return side ? g.victory_h : g.victory;
          if (res == RESULT_DRAW) return side ? g.deuce_h : g.deuce;
          if (res == RESULT_LOSS) return side ? g.fail_h : g.fail;
          // A forfeit or withdrawal earns nothing, even where a loss over the board is worth 0.5.
          return 0.0f;
        };
        Row(first, b, seat, ra, score(ra, 0), 0, kind)->warning = static_cast<unsigned char>(rng.Below(6) == 0);
        Row(second, b, seat, rb, score(rb, 1), 1, 0);
        points[static_cast<size_t>(ia)] += score(ra, 0);
        points[static_cast<size_t>(ic)] += score(rb, 1);
        // Takes effect from the next round, when the entrant is no longer put into the order.
        if (rb == RESULT_WITHDRAWN) gone[static_cast<size_t>(ic)] = true;
      }
      // With an odd number the lowest key is left over. Its bye counts as a win in the tally,
      // except in an open round, where nothing is scored yet.
      if (t < keyed.size()) {
        const int a = keyed[t].second;
        if (open) {
          Row(ps[static_cast<size_t>(a)], b, seat, RESULT_NONE, 0.0f, 0, 1);
        } else {
          Bye(b, seat, ps[static_cast<size_t>(a)], g.victory);
          points[static_cast<size_t>(a)] += g.victory;
        }
      }
    }
    sumBout = rounds;
    // One less than the number of rounds with results: of 7 rounds it is 6, or 5 when the last is
    // open.
    g.doneBout = static_cast<short>(lastOpen ? rounds - 2 : rounds - 1);
    SetCurrent(rounds);
  }

  // The line of this group: one hash per field over all entrants, then one
  // over the round rows' opponent values and places.
  std::string Line(int seed) const {
    std::ostringstream out;
    out << seed;
    for (const FloatField& f : kFloats) {
      // Each field starts its hash afresh, so a change in one field leaves the other columns
      // alone.
      std::uint64_t h = 0xCBF29CE484222325ull;
      for (player* p = head; p; p = p->next) h = Fold(h, Bits(p->*f.f));
      out << ' ' << std::hex << h << std::dec;
    }
    for (const IntField& f : kInts) {
      std::uint64_t h = 0xCBF29CE484222325ull;
      for (player* p = head; p; p = p->next) h = Fold(h, static_cast<std::uint32_t>(p->*f.f));
      out << ' ' << std::hex << h << std::dec;
    }
    // One hash covers three values of each row, so a mismatch here does not tell which of them
    // changed.
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (player* p = head; p; p = p->next)
      for (Rival* r = p->RivalHead; r; r = r->next) {
        h = Fold(h, Bits(r->OppScore));
        h = Fold(h, static_cast<std::uint32_t>(r->compositor));
        h = Fold(h, r->rival);
      }
    out << ' ' << std::hex << h << std::dec;
    return out.str();
  }
};

// The index does not count the seed. With 34 float and 18 integer fields, 35 becomes 1 in kInts
// and gives "Bou", and 52 is the row hash.
std::string FieldName(size_t i) {
  if (i < std::size(kFloats)) return kFloats[i].name;
  i -= std::size(kFloats);
  if (i < std::size(kInts)) return kInts[i].name;
  return "round rows";
}

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

TEST(ScoreSumRecord, RandomGroupsMatchTheRecordedValuesBitForBit) {
  constexpr int kGroups = 40;
  std::vector<std::string> lines;
  for (int seed = 1; seed <= kGroups; ++seed) {
    RandomGroup f(seed);
    CScoreSum s(nullptr);
    s.BeginSum(f.head, static_cast<BYTE>(f.rounds), static_cast<BYTE>(f.sumBout), &f.group, nullptr, nullptr);
    lines.push_back(f.Line(seed));
  }
  // Each line is written as a quoted string with a comma, ready to be included in kRecorded. The
  // skip returns here, so a recording run compares nothing and is not reported as a pass.
  if (const char* path = std::getenv("TAVRIX_STANDINGS_RECORD")) {
    std::ofstream out(path);
    for (const std::string& l : lines) out << '"' << l << "\",\n";
    GTEST_SKIP() << "recorded to " << path;
  }
  // Must come before the loop, which would otherwise index kRecorded past its last line.
  ASSERT_EQ(kRecordedCount, lines.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::vector<std::string> got = Words(lines[k]), want = Words(kRecorded[k]);
    // Stops before want[i] can run past its end, for instance when a field was added to a table
    // without recording again.
    ASSERT_EQ(got.size(), want.size()) << "group " << k + 1;
    // Word 0 is the seed. EXPECT lets the loop go on, so one run lists all changed fields.
    for (size_t i = 1; i < got.size(); ++i)
      EXPECT_EQ(got[i], want[i]) << "group " << k + 1 << ", field " << FieldName(i - 1);
  }
}

}  // namespace
