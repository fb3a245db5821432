#pragma once
// A points-system tournament played the way events go, for the pairing
// benchmarks: entrants in rating order with teams, round 1 paired by the
// first-round pairer with the choices the new-competition wizard leaves by
// default, results, about one table in fifty unplayed (one side absent, the
// other wins by forfeit), and entrants withdrawing for good. A later round
// is made current with the options the pairing-scheme dialog carries over
// from the round before (no team avoidance, floats balanced, the forfeit
// winner may get the bye, the first colour rule) and the withdrawn entrants
// as pre-set rules; the caller chooses the method and runs the pairer.
//
// Two fields. `kAsPlayed`, as real events go: start number 1 is rated
// 2400 and the last 1000, evenly apart, and a game's expected score follows
// the rating difference on the logistic curve, with draws likeliest between
// equals; about 0.5 % of the entrants still in withdraw before each round
// and some 0.1 % leave within a round (their game is lost by forfeit). The
// stronger side usually wins, so the score groups thin out and odd rounds
// leave more windows that no order closes. `kGentle`, the earlier field:
// the stronger entrant wins half its decided games plus a share growing
// with the gap in start numbers, and three entrants withdraw after each
// round.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/ArrangedSUM.h"
#include "engine/Pairing.h"
#include "pairing_field.h"

class PlayedTournament {
 public:
  enum Kind { kAsPlayed = 0, kGentle = 1 };
  // Tables per thousand left unplayed; in the gentle field, entrants
  // withdrawing after each round.
  static constexpr int kUnplayedPerMille = 20;
  static constexpr int kWithdrawalsPerRound = 3;
  // In the field as played: entrants per ten thousand still in who withdraw
  // before a round, and who leave within one.
  static constexpr int kWithdrawPerTenThousand = 50;
  static constexpr int kLeavePerTenThousand = 10;
  // Ratings of the first and the last start number, and the share of draws
  // between equals (per thousand).
  static constexpr double kTopRating = 2400, kBottomRating = 1000;
  static constexpr int kDrawsBetweenEquals = 350;

  PlayedTournament(int entrants, unsigned seed, Kind kind = kAsPlayed) : rng_(seed), kind_(kind) {
    field_.AddMany(entrants);
    for (player* p : field_.All()) p->troop = "队" + std::to_string(p->number % 50);
  }

  PairField& Field() { return field_; }
  int Entrants() const { return static_cast<int>(field_.owned.size()); }
  // The rules of the current round: every entrant withdrawn so far.
  CListEx<Prefabricate*>* Presets() { return &presets_; }
  const std::vector<player*>& Withdrawn() const { return withdrawn_; }

  // Round 1 as the new-competition wizard pairs it. False when the
  // first-round pairer made no tables.
  bool PairFirstRound() {
    field_.StartRound(1);
    const fGroup& g = field_.group;
    CArrangedSUM first(g.bNullDn, g.bOnly, nullptr);
    first.DeskSides = 2;
    const int made = first.PardonArrang(field_.head, 2, 1, 0, 0, 0, 0, 0, g.bTowXh, g.Bout,
                                        g.bArrangeLj ? 1 : 0, g.bArrangeLy, g.Match.xhBalance);
    return made == 1;
  }

  // Makes round `r` current with the dialog's carried-over options and the
  // withdrawn entrants kept out of it.
  void StartRound(int r, int method) {
    field_.StartRound(r);
    BoutParameter& b = field_.bout;
    b.evite = 0;
    b.move = field_.group.Match.eventType == 1 ? 1 : 0;
    b.tcNull = field_.group.bXhIco == 2 ? 1 : 0;
    b.priority = static_cast<unsigned char>(method);
    b.order = 0;
    for (player* p : withdrawn_) p->CurRival->result = RESULT_OUT;
  }

  // Results of the current round, then this round's withdrawals.
  void Play() {
    std::map<int, std::vector<player*>> tables;
    for (player* p = field_.head; p; p = p->next)
      if (p->CurRival && p->CurRival->Seat > 0 && p->CurRival->result != RESULT_OUT)
        tables[p->CurRival->Seat].push_back(p);
    if (kind_ == kGentle) {
      PlayGently(tables);
      return;
    }
    const fGroup& g = field_.group;
    auto forfeit = [&](Rival* absent, Rival* present) {
      absent->result = RESULT_FORFEITED;
      absent->warning = 2;
      absent->score = 0.0f;
      present->rival = 2;
      present->result = RESULT_WIN;
      present->score = g.victory;
    };
    std::vector<player*> leaving;
    for (auto& [seat, ps] : tables) {
      if (ps.size() == 1 || ps[0]->CurRival->rival == 1 || ps[0]->CurRival->rival == 3 ||
          pairing::IsNullPlayer(ps[1])) {
        for (player* p : ps) {
          if (pairing::IsNullPlayer(p)) continue;
          p->CurRival->result = RESULT_WIN;
          p->CurRival->score = g.victory;
        }
        continue;
      }
      Rival* a = ps[0]->CurRival;
      Rival* b = ps[1]->CurRival;
      if (Draw(10000) < 2 * kLeavePerTenThousand) {
        // One of the two leaves the event during the round.
        const bool first = Draw(2) != 0;
        forfeit(first ? a : b, first ? b : a);
        leaving.push_back(first ? ps[0] : ps[1]);
        continue;
      }
      if (Draw(1000) < kUnplayedPerMille) {
        const bool first = Draw(2) != 0;
        forfeit(first ? a : b, first ? b : a);
        continue;
      }
      const double expected = Expected(ps[0], ps[1]);
      // Draws are likeliest between equals and fade as one side grows
      // stronger; the rest of the expected score is the first side's wins.
      const double draw = kDrawsBetweenEquals / 1000.0 * (1.0 - std::fabs(2.0 * expected - 1.0));
      const double win = expected - draw / 2.0;
      const double roll = Draw(1000000) / 1e6;
      const int res = roll < win ? 1 : roll < win + draw ? 3 : 2;
      a->result = static_cast<unsigned char>(res);
      b->result = static_cast<unsigned char>(res == 1 ? 2 : res == 2 ? 1 : 3);
      a->score = res == 1 ? g.victory : res == 3 ? g.deuce : g.fail;
      b->score = res == 2 ? g.victory : res == 3 ? g.deuce : g.fail;
    }
    for (player* p : leaving) Withdraw(p);
    // Before the next round about 0.5 % of those still in withdraw.
    const int still = Entrants() - static_cast<int>(withdrawn_.size());
    const int leave = (still * kWithdrawPerTenThousand + 5000) / 10000;
    for (int k = 0, tries = 0; k < leave && tries < 100 * leave; ++tries) {
      player* p = field_.ByNumber(1 + Draw(Entrants()));
      if (p && !IsWithdrawn(p)) {
        Withdraw(p);
        ++k;
      }
    }
  }

  // The expected score of `a` against `b` by their ratings.
  double Expected(const player* a, const player* b) const {
    return 1.0 / (1.0 + std::pow(10.0, (Rating(b) - Rating(a)) / 400.0));
  }
  double Rating(const player* p) const {
    const int n = std::max(2, Entrants());
    return kTopRating - (kTopRating - kBottomRating) * (p->number - 1) / (n - 1);
  }

 private:
  bool IsWithdrawn(const player* p) const {
    return std::find(withdrawn_.begin(), withdrawn_.end(), p) != withdrawn_.end();
  }
  void Withdraw(player* p) {
    if (IsWithdrawn(p)) return;
    withdrawn_.push_back(p);
    rules_.push_back(std::make_unique<Prefabricate>());
    rules_.back()->pFirst = p;
    rules_.back()->type = Prefabricate::Withdrawn;
    presets_.push_back(rules_.back().get());
  }

  void PlayGently(std::map<int, std::vector<player*>>& tables) {
    const fGroup& g = field_.group;
    for (auto& [seat, ps] : tables) {
      if (ps.size() == 1 || ps[0]->CurRival->rival == 1 || ps[0]->CurRival->rival == 3 ||
          pairing::IsNullPlayer(ps[1])) {
        for (player* p : ps) {
          if (pairing::IsNullPlayer(p)) continue;
          p->CurRival->result = RESULT_WIN;
          p->CurRival->score = g.victory;
        }
        continue;
      }
      Rival* a = ps[0]->CurRival;
      Rival* b = ps[1]->CurRival;
      if (Draw(1000) < kUnplayedPerMille) {
        Rival* absent = Draw(2) ? a : b;
        Rival* present = absent == a ? b : a;
        absent->result = RESULT_FORFEITED;
        absent->warning = 2;
        absent->score = 0.0f;
        present->rival = 2;
        present->result = RESULT_WIN;
        present->score = g.victory;
        continue;
      }
      // The lower start number is the stronger entrant: the wider the gap,
      // the likelier it wins; a third of the games are drawn.
      const int gap = std::abs(ps[0]->number - ps[1]->number);
      const int roll = Draw(1000);
      int res = 3;
      if (roll >= 300) {
        const int strongWins = 500 + 400 * gap / std::max(1, Entrants());
        const bool strong = Draw(1000) < strongWins;
        const bool aStronger = ps[0]->number < ps[1]->number;
        res = strong == aStronger ? 1 : 2;
      }
      a->result = static_cast<unsigned char>(res);
      b->result = static_cast<unsigned char>(res == 1 ? 2 : res == 2 ? 1 : 3);
      a->score = res == 1 ? g.victory : res == 3 ? g.deuce : g.fail;
      b->score = res == 2 ? g.victory : res == 3 ? g.deuce : g.fail;
    }
    for (int k = 0; k < kWithdrawalsPerRound; ++k) {
      player* p = field_.ByNumber(1 + Draw(Entrants()));
      if (!p || IsWithdrawn(p)) continue;
      Withdraw(p);
    }
  }

  int Draw(int below) { return std::uniform_int_distribution<int>(0, below - 1)(rng_); }

  PairField field_;
  std::mt19937 rng_;
  Kind kind_;
  std::vector<player*> withdrawn_;
  std::vector<std::unique_ptr<Prefabricate>> rules_;
  CListEx<Prefabricate*> presets_;
};
