#pragma once
// Small in-memory groups for the standings tests: entrants linked by hand,
// rounds added game by game with the points the group awards.
#include <memory>
#include <string>
#include <vector>

#include "engine/ScoreSum.h"
#include "matchedit/levels.h"
#include "matchedit/player.h"
#include "matchedit/records.h"

// Reaches the single steps of the standings computation.
class ScoreSumProbe {
 public:
  explicit ScoreSumProbe(CScoreSum& s) : s_(s) {}

  // Prepares the object as BeginSum would, without computing anything.
  void Prepare(player* list, int curBout, int sumBout, fGroup* g, player* members = nullptr,
               structDp* dp = nullptr) {
    s_.pList = list;
    s_.pMemberList = members;
    s_.CurBout = static_cast<BYTE>(curBout);
    s_.SumBout = static_cast<BYTE>(sumBout);
    s_.pGroup = g;
    s_.closed_ = g->doneBout;
    s_.pDpList = dp;
    s_.iMaximal = g->iMaximal;
    s_.iMinimum = g->iMinimum;
    s_.iThs = g->iThs;
    s_.BuildSeatIndex();
  }
  void Rank(int second = 0) { s_.BeginCompost(static_cast<BYTE>(second)); }
  void ZdScore(player* e, float top, int formula, int allWins) {
    s_.SumZdScore(e, top, static_cast<BYTE>(formula), static_cast<BYTE>(allWins));
  }
  float Svon(float x, const Rival* own, const Rival* opp) { return s_.SumSvon(x, own, opp); }
  structDp* Dp(int d) { return s_.FindDp(d); }
  // The pair decision on two entrants (p first).
  int Pair(player* p, player* q, int code, int rank) {
    integralplayer a{p, 0.0f, 0}, b{q, 0.0f, 0};
    std::vector<integralplayer*> nodes{&a, &b};
    return s_.CompostZs(nodes, CompostType{code, true}, 2, rank);
  }
  // The key of one tie-break code for `p` among the entrants `bucket`.
  float Key(player* p, int code, const std::vector<player*>& bucket, bool* exhausted = nullptr) {
    std::vector<integralplayer> nodes;
    nodes.reserve(bucket.size());
    integralplayer* mine = nullptr;
    for (player* q : bucket) nodes.push_back(integralplayer{q, 0.0f, 0});
    std::vector<integralplayer*> ptrs;
    for (auto& n : nodes) {
      ptrs.push_back(&n);
      if (n.pPlayer == p) mine = &n;
    }
    integralplayer own{p, 0.0f, 0};
    if (!mine) mine = &own;
    bool ex = false;
    const float k = s_.CompostZs(mine, ptrs, code, 0, ex);
    if (exhausted) *exhausted = ex;
    return k;
  }

 private:
  CScoreSum& s_;
};

// A group with its entrants (and, for team groups, the members).
struct Field {
  fGroup group;
  std::vector<std::unique_ptr<player>> owned;
  player* head = nullptr;
  player* tail = nullptr;
  player* memberHead = nullptr;
  player* memberTail = nullptr;

  Field() { group.iThs = 2; }

  player* Add(const std::string& name, int number, float rating = 0.0f, int sex = 1) {
    return Link(name, number, rating, sex, head, tail);
  }
  player* AddMember(player* team, const std::string& name, int number) {
    player* m = Link(name, number, 0.0f, 1, memberHead, memberTail);
    m->troop = team->name;
    team->AppendMember(m);
    return m;
  }
  player* AddTeam(const std::string& name, int number) {
    player* t = Add(name, number);
    t->iType = 1;
    return t;
  }

  // A round record; `integral` is the entrant's points before the round.
  static Rival* Row(player* p, int bout, int seat, int result, float score, int order = 0,
                    int rivalKind = 0) {
    auto* r = new Rival;
    r->Bout = static_cast<short>(bout);
    r->Seat = seat;
    r->result = static_cast<unsigned char>(result);
    r->score = score;
    r->order = static_cast<short>(order);
    r->rival = static_cast<unsigned short>(rivalKind);
    float before = 0.0f;
    for (Rival* x = p->RivalHead; x; x = x->next) before += x->score;
    r->integral = before;
    p->AppendRival(r);
    return r;
  }

  // One game at table `seat`: `a` moves first. `res` is a's result
  // (1 win, 2 loss, 3 draw); points follow the group's settings.
  void Game(int bout, int seat, player* a, player* b, int res) {
    const fGroup& g = group;
    const int resB = res == 1 ? 2 : res == 2 ? 1 : 3;
    const float sa = res == 1 ? g.victory : res == 3 ? g.deuce : g.fail;
    const float sb = resB == 1 ? g.victory_h : resB == 3 ? g.deuce_h : g.fail_h;
    Row(a, bout, seat, res, sa, 0, 0);
    Row(b, bout, seat, resB, sb, 1, 0);
  }
  // A bye at a table of its own.
  Rival* Bye(int bout, int seat, player* a, float score) {
    return Row(a, bout, seat, 1, score, 0, 1);
  }
  // Makes round `bout` the current round of every entrant and member.
  void SetCurrent(int bout) {
    for (player* p = head; p; p = p->next) p->CurRival = p->FindRival(bout);
    for (player* p = memberHead; p; p = p->next) p->CurRival = p->FindRival(bout);
  }

 private:
  player* Link(const std::string& name, int number, float rating, int sex, player*& h, player*& t) {
    owned.push_back(std::make_unique<player>());
    player* p = owned.back().get();
    p->name = name;
    p->number = number;
    p->IRating = rating;
    p->sex = sex;
    p->prev = t;
    if (t)
      t->next = p;
    else
      h = p;
    t = p;
    return p;
  }
};

// Four players, three rounds, every pair meeting once:
//   round 1: A-B 1-0, C-D draw;  round 2: A-C draw, D-B 0-1;  round 3: D-A 0-1, B-C 0-1
// (the first named moves first). Points 2/1/0: A 5, C 4, B 2, D 1.
struct SmallSwiss : Field {
  player *A, *B, *C, *D;
  SmallSwiss() {
    A = Add("A", 1, 2000.0f, 1);
    B = Add("B", 2, 1900.0f, 0);
    C = Add("C", 3, 1800.0f, 1);
    D = Add("D", 4, 1700.0f, 0);
    Game(1, 1, A, B, 1);
    Game(1, 2, C, D, 3);
    Game(2, 1, A, C, 3);
    Game(2, 2, D, B, 2);
    Game(3, 1, D, A, 2);
    Game(3, 2, B, C, 2);
    SetCurrent(3);
    group.doneBout = 2;
  }
  // The standings after the third round.
  void Run() {
    CScoreSum s(nullptr);
    s.BeginSum(head, 3, 3, &group, nullptr, nullptr);
  }
};

// Teams X, Y, Z of two boards. Round 1 X-Y: x1 beats y1, x2 draws y2 (X
// wins the match). Round 2 X-Z: z1 draws x1, x2 loses to z2 (Z wins).
struct ThreeTeams : Field {
  player *X, *Y, *Z, *x1, *x2, *y1, *y2, *z1, *z2;
  ThreeTeams() {
    group.BpType = 1;
    group.ToopType = 1;
    X = AddTeam("X", 1);
    Y = AddTeam("Y", 2);
    Z = AddTeam("Z", 3);
    x1 = AddMember(X, "x1", 1);
    x2 = AddMember(X, "x2", 2);
    y1 = AddMember(Y, "y1", 3);
    y2 = AddMember(Y, "y2", 4);
    z1 = AddMember(Z, "z1", 5);
    z2 = AddMember(Z, "z2", 6);
    Row(X, 1, 1, 1, 2.0f)->warning = 3;
    Row(Y, 1, 1, 2, 0.0f, 1)->warning = 1;
    Game(1, 1, x1, y1, 1);
    Game(1, 2, y2, x2, 3);
    Row(X, 2, 1, 2, 0.0f);
    Row(Z, 2, 1, 1, 2.0f, 1)->warning = 2;
    Game(2, 1, z1, x1, 3);
    Game(2, 2, x2, z2, 2);
  }
};
