#pragma once
// A points-system tournament played the way events go, for the pairing
// benchmarks: entrants in rating order with teams, round 1 paired by the
// first-round pairer with the choices the new-competition wizard leaves by
// default, results that favour the stronger entrant with draws, about one
// table in fifty unplayed (one side absent, the other wins by forfeit), and
// a few entrants withdrawing for good after every round. A later round is
// made current with the options the pairing-scheme dialog carries over from
// the round before (no team avoidance, floats balanced, the forfeit winner
// may get the bye, the first colour rule) and the withdrawn entrants as
// pre-set rules; the caller chooses the method and runs the pairer.
#include <algorithm>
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
  // Tables per hundred left unplayed, and entrants withdrawing after each
  // round.
  static constexpr int kUnplayedPerMille = 20;
  static constexpr int kWithdrawalsPerRound = 3;

  PlayedTournament(int entrants, unsigned seed) : rng_(seed) {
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
      if (!p || std::find(withdrawn_.begin(), withdrawn_.end(), p) != withdrawn_.end()) continue;
      withdrawn_.push_back(p);
      rules_.push_back(std::make_unique<Prefabricate>());
      rules_.back()->pFirst = p;
      rules_.back()->type = Prefabricate::Withdrawn;
      presets_.push_back(rules_.back().get());
    }
  }

 private:
  int Draw(int below) { return std::uniform_int_distribution<int>(0, below - 1)(rng_); }

  PairField field_;
  std::mt19937 rng_;
  std::vector<player*> withdrawn_;
  std::vector<std::unique_ptr<Prefabricate>> rules_;
  CListEx<Prefabricate*> presets_;
};
