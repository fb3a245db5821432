#pragma once
// A field for the pairing tests and benchmarks: entrants linked by hand,
// rounds made current the way the data manager does it (colour run and
// balance, float counts, points before the round), and results played by
// hand or at random.
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "matchedit/levels.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"

struct PairField {
  fGroup group;
  BoutParameter bout;
  std::vector<std::unique_ptr<player>> owned;
  std::vector<std::unique_ptr<structLevel>> levels;
  player* head = nullptr;
  player* tail = nullptr;
  int round = 0;

  PairField() {
    group.victory = group.victory_h = 2.0f;
    group.deuce = group.deuce_h = 1.0f;
    group.fail = group.fail_h = 0.0f;
  }

  player* Add(const std::string& name, int number, const std::string& troop = "") {
    owned.push_back(std::make_unique<player>());
    player* p = owned.back().get();
    p->name = name;
    p->number = number;
    if (!troop.empty()) p->troop = troop;
    LinkTail(head, tail, p);
    return p;
  }
  // Entrants 1..n named "P1".."Pn".
  void AddMany(int n) {
    for (int i = 1; i <= n; ++i) Add("P" + std::to_string(i), i);
  }
  void SetLevel(player* p, int mark) {
    levels.push_back(std::make_unique<structLevel>());
    levels.back()->Mark = static_cast<short>(mark);
    p->pLevel = levels.back().get();
  }
  player* ByNumber(int n) const {
    for (player* p = head; p; p = p->next)
      if (p->number == n) return p;
    return nullptr;
  }
  std::vector<player*> All() const {
    std::vector<player*> v;
    for (player* p = head; p; p = p->next) v.push_back(p);
    return v;
  }

  // Makes round r current: a new record for everyone, with the counters the
  // data manager keeps from the earlier rounds.
  void StartRound(int r) {
    round = r;
    bout.Bout = static_cast<unsigned char>(r);
    group.doneBout = static_cast<short>(r - 1);
    for (player* p = head; p; p = p->next) {
      float points = 0.0f;
      int run = 0, balance = 0, up = 0, down = 0, wins = 0, draws = 0;
      for (Rival* x = p->RivalHead; x; x = x->next) {
        points += x->score;
        if (x->move == 1) ++up;
        if (x->move == 2) ++down;
        if (x->result == 1) ++wins;
        if (x->result == 3) ++draws;
        if (x->Seat > 0 && x->rival != 1) {
          if (x->order == 0) {
            run = run < 0 ? 1 : run + 1;
            ++balance;
          } else {
            run = run > 0 ? -1 : run - 1;
            --balance;
          }
        }
      }
      p->integral = points;
      p->ColorRun = run;
      p->ColorBalance = balance;
      p->Move1Sum = up;
      p->Move2Sum = down;
      p->vicSum = p->vicCSum = wins;
      p->DeuSum = p->DeuCSum = draws;
      auto* rec = new Rival;
      rec->Bout = static_cast<short>(r);
      rec->integral = points;
      p->AppendRival(rec);
      p->CurRival = rec;
    }
  }

  // Results of the current round, drawn from `rng`: a bye scores a win.
  void PlayRandom(std::mt19937& rng) {
    std::map<int, std::vector<player*>> tables;
    for (player* p = head; p; p = p->next)
      if (p->CurRival && p->CurRival->Seat > 0) tables[p->CurRival->Seat].push_back(p);
    for (auto& [seat, ps] : tables) {
      if (ps.size() == 1 || ps[0]->CurRival->rival == 1) {
        for (player* p : ps) {
          p->CurRival->result = 1;
          p->CurRival->score = group.victory;
        }
        continue;
      }
      const int res = std::uniform_int_distribution<int>(1, 3)(rng);
      Rival* a = ps[0]->CurRival;
      Rival* b = ps[1]->CurRival;
      a->result = static_cast<unsigned char>(res);
      b->result = static_cast<unsigned char>(res == 1 ? 2 : res == 2 ? 1 : 3);
      a->score = res == 1 ? 2.0f : res == 3 ? 1.0f : 0.0f;
      b->score = res == 2 ? 2.0f : res == 3 ? 1.0f : 0.0f;
    }
  }

  // An earlier round given by hand: pairs (first mover, second mover),
  // second 0 for a bye.
  void PlayedRound(int r, const std::vector<std::pair<int, int>>& pairs) {
    StartRound(r);
    int seat = 0;
    for (auto [a, b] : pairs) {
      ++seat;
      Rival* ra = ByNumber(a)->CurRival;
      ra->Seat = seat;
      ra->order = 0;
      if (b == 0) {
        ra->rival = 1;
        ra->result = 1;
        ra->score = 2.0f;
        continue;
      }
      Rival* rb = ByNumber(b)->CurRival;
      rb->Seat = seat;
      rb->order = 1;
      ra->result = 3;
      rb->result = 3;
      ra->score = rb->score = 1.0f;
    }
  }

  // The tables of the current round: number -> entrants in side order.
  std::map<int, std::vector<player*>> Tables() const {
    std::map<int, std::vector<player*>> t;
    for (player* p = head; p; p = p->next)
      if (p->CurRival && p->CurRival->Seat > 0) t[p->CurRival->Seat].push_back(p);
    for (auto& [n, ps] : t)
      std::sort(ps.begin(), ps.end(),
                [](player* a, player* b) { return a->CurRival->order < b->CurRival->order; });
    return t;
  }

  // Table number -> start numbers in side order.
  std::map<int, std::vector<int>> Numbers() const {
    std::map<int, std::vector<int>> t;
    for (auto& [n, ps] : Tables())
      for (player* p : ps) t[n].push_back(p->number);
    return t;
  }
};
