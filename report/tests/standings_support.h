/*
 * Builds games and byes as round records on entrants, then runs a report's event class over them
 * so tests can read the generated grid. Records must be added before Run, since Generate reads the
 * competition through the list heads that List stores. The competition must therefore outlive the
 * run, and fields set on e after List override its defaults.
 */
#pragma once
// A standings report built from a shipped template over a small competition,
// and readers of its columns and records.
#include <memory>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "report/StandingsEvents.h"
#include "report_fixture.h"

namespace sttest {

inline player* Num(rptest::Competition& c, int number) {
  for (player* p = c.dm.PlayerHead; p; p = p->next)
    if (p->number == number) return p;
  return nullptr;
}

// One round record of each side of a game; the result follows the scores.
inline void Game(player* a, player* b, int bout, int seat, float sa, float sb, unsigned char forfeit = 0) {
  auto add = [&](player* p, short order, float s, float o) {
    auto* r = new Rival;
    r->Bout = static_cast<short>(bout);
    r->Seat = seat;
    r->order = order;
    r->score = s;
    r->rival = forfeit;
    // Equal scores give 3, even 0:0, so a pairing not yet played needs its result overwritten
    // afterwards.
    r->result = s > o ? 1 : s < o ? 2 : 3;
    // The points before this round: after games scoring 1 and 2, a third record gets integral 3,
    // whatever it scores itself.
    float before = 0;
    for (Rival* x = p->RivalHead; x; x = x->next) before += x->score;
    r->integral = before;
    p->AppendRival(r);
  };
  add(a, 0, sa, sb);
  if (b) add(b, 1, sb, sa);
}

// A bye round: no table, the points given.
inline void Bye(player* a, int bout, float points) {
  auto* r = new Rival;
  r->Bout = static_cast<short>(bout);
  r->Seat = 0;
  r->rival = 1;
  r->score = points;
  // Stays 1 even for zero points; a bye still to come needs its result reset by the caller.
  r->result = 1;
  a->AppendRival(r);
}

template <class E>
struct Built {
  std::shared_ptr<rpt::Report> r = std::make_shared<rpt::Report>();
  std::shared_ptr<E> e = std::make_shared<E>();

  explicit Built(const std::string& grf) {
    r->LoadFromFile(pf::JoinPath(GetProgramDir(), "grf/" + grf));
    e->m_pReport = r;
    // Event classes without this member still compile, because the test is made per instantiation.
    if constexpr (requires { e->m_RankStart; }) e->m_RankStart = 1;
  }
  void List(rptest::Competition& c, bool teams = false) {
    e->m_pPlayerHead = teams ? c.dm.TroopHead : c.dm.PlayerHead;
    e->m_pOtherHead = teams ? c.dm.PlayerHead : c.dm.TroopHead;
    e->m_pTroopHead = c.dm.TroopHead;
    int n = 0;
    for (player* p = e->m_pPlayerHead; p; p = p->next) ++n;
    e->m_PlayerSum = n;
    e->m_pDataSever = &c.dm;
  }
  // Runs before the members are destroyed, so both report and events still exist.
  ~Built() { e->Disconnect(r.get()); }
  bool Run() {
    e->Connect(r.get());
    return r->Generate();
  }
  rpt::DetailGrid& Grid() const { return *r->GetDetailGrid(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> v;
    for (auto& c : Grid().columns) v.push_back(c->name);
    return v;
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> v;
    for (auto& c : Grid().columns) v.push_back(c->title);
    return v;
  }
  const rpt::Column* Col(const std::string& name) const {
    for (auto& c : Grid().columns)
      if (c->name == name) return c.get();
    return nullptr;
  }
  size_t Records() const { return Grid().recordset->RecordCount(); }
  // A field absent from the template reads "<no field>", while a record too short for it reads
  // empty.
  std::string Cell(size_t rec, const std::string& field) const {
    rpt::Ref<rpt::Field> f = r->FieldByName(field);
    if (!f) return "<no field>";
    const auto& record = Grid().recordset->RecordAt(rec);
    if (f->Index() >= record.size()) return "";
    return f->Display(record[f->Index()]);
  }
};

inline std::string Join(const std::vector<std::string>& v) {
  std::string s;
  // Leading empty strings add no separator: "", "a", "", "b" gives "a||b".
  for (const auto& x : v) s += (s.empty() ? "" : "|") + x;
  return s;
}

}  // namespace sttest
