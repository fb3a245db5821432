#pragma once
// Seating rounds into the report tests' competition, running a round sheet's
// event object over a shipped template, and reading back its columns and
// records.
#include <memory>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/report/report.h"
#include "report/RoundSheets.h"
#include "report_fixture.h"

namespace rstest {

using rptest::Competition;

// Gives `p` a record of round `bout` at table `seat` on side `order`.
inline Rival* Seat(player* p, int bout, int seat, int order, int result = 0, float score = 0,
                   float integral = 0) {
  auto* r = new Rival;
  r->Bout = static_cast<short>(bout);
  r->Seat = seat;
  r->order = static_cast<short>(order);
  r->result = static_cast<unsigned char>(result);
  r->score = score;
  r->integral = integral;
  p->AppendRival(r);
  return r;
}

// A two-game or deal record of a round record.
inline void Game(Rival* r, int no, int result, float score) {
  auto* s = new RivalScore;
  s->jcSum = static_cast<short>(no);
  s->result = static_cast<unsigned char>(result);
  s->score = score;
  r->Games.push_back(s);
}

// Runs `sink` over the shipped template `tpl` (relative to the program's
// "grf" folder) and keeps the report.
struct Sheet {
  std::shared_ptr<rpt::Report> r = std::make_shared<rpt::Report>();
  bool ok = false;

  template <class E>
  Sheet(std::shared_ptr<E> sink, const std::string& tpl) {
    r->LoadFromFile(pf::JoinPath(GetProgramDir(), "grf/" + tpl));
    sink->m_pReport = r;
    sink->Connect(r.get());
    ok = r->Generate();
    sink->Disconnect(r.get());
    sink->m_pReport.reset();
  }
  size_t Count() const { return r->GetDetailGrid()->GetRecordset()->RecordCount(); }
  // The printed text of a field in record i ("" when the template lacks it).
  std::string At(size_t i, const std::string& field) const {
    rpt::Recordset& rs = *r->GetDetailGrid()->GetRecordset();
    rs.SetCurrentRecord(static_cast<long>(i));
    rpt::Ref<rpt::Field> f = rs.FieldByName(field);
    return f ? f->DisplayText() : std::string();
  }
  std::vector<std::string> Column(const std::string& field) const {
    std::vector<std::string> out;
    for (size_t i = 0; i < Count(); ++i) out.push_back(At(i, field));
    return out;
  }
  // The headings in column order, each prefixed by its heading group's text
  // ("黑方/编号").
  std::vector<std::string> Headings() const {
    const rpt::DetailGrid& g = *r->GetDetailGrid();
    std::vector<std::string> out;
    for (const auto& c : g.columns) {
      std::string group;
      for (const auto& tg : g.titleGroups)
        for (const auto& it : tg->items)
          if (it.column == c->name) group = tg->text + "/";
      out.push_back(group + c->title);
    }
    return out;
  }
  std::vector<double> Widths() const {
    std::vector<double> out;
    for (const auto& c : r->GetDetailGrid()->columns) out.push_back(c->width);
    return out;
  }
};

// A round robin of `n` players (even) over `rounds` rounds by the circle
// method; seats from 1, sides alternating.
inline void RoundRobin(const std::vector<player*>& ps, int rounds) {
  const int n = static_cast<int>(ps.size());
  std::vector<int> idx(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) idx[static_cast<size_t>(i)] = i;
  for (int r = 1; r <= rounds; ++r) {
    for (int t = 0; t < n / 2; ++t) {
      player* a = ps[static_cast<size_t>(idx[static_cast<size_t>(t)])];
      player* b = ps[static_cast<size_t>(idx[static_cast<size_t>(n - 1 - t)])];
      const bool swap = (r + t) % 2 == 0;
      Seat(swap ? b : a, r, t + 1, 0, 0, 0);
      Seat(swap ? a : b, r, t + 1, 1, 0, 0);
    }
    // rotate all but the first
    const int last = idx[static_cast<size_t>(n - 1)];
    for (int i = n - 1; i > 1; --i) idx[static_cast<size_t>(i)] = idx[static_cast<size_t>(i - 1)];
    idx[1] = last;
  }
}

// Two teams of four at table 5 of round 1, members on boards 1-4 with
// alternating first moves.
struct TeamMatch {
  Competition c;
  player *a, *b;
  explicit TeamMatch(int members = 4) {
    c.g->ToopType = 1;
    c.g->iThs = 4;
    a = c.AddTeam("甲", 1, members);
    b = c.AddTeam("乙", 2, members);
    for (int t = 1; t < 5; ++t) {  // tables 1-4 hold other teams
      player* x = c.AddTeam("X" + std::to_string(t), 10 + t, 0);
      player* y = c.AddTeam("Y" + std::to_string(t), 20 + t, 0);
      Seat(x, 1, t, 0), Seat(y, 1, t, 1);
    }
    Seat(a, 1, 5, 0, 1, 2.5f, 3);
    Seat(b, 1, 5, 1, 2, 1.5f, 2);
    int k = 1;
    for (diskplaer *ma = a->MemberHead, *mb = b->MemberHead; ma && mb; ma = ma->next, mb = mb->next, ++k) {
      const int first = k % 2;
      Seat(ma->pPlayer, 1, k, first ? 0 : 1, k == 1 ? 1 : k == 2 ? 3 : 0, k == 1 ? 1.f : k == 2 ? .5f : 0.f, 7);
      Seat(mb->pPlayer, 1, k, first ? 1 : 0, k == 1 ? 2 : k == 2 ? 3 : 0, k == 2 ? .5f : 0.f);
    }
  }
};

// A Howell table of two poker teams of two at table 1, deal set 2 of four
// deals, the second team winning the second deal by 2 levels.
struct Howell {
  Competition c;
  player *a, *b;
  Rival *ra, *rb;
  Howell() {
    c.g->BpType = 6;
    c.g->ToopType = 2;
    c.g->Match.pkScore = 3;
    a = c.AddTeam("南", 1, 2);
    b = c.AddTeam("北", 2, 2);
    ra = Seat(a, 1, 1, 0);
    rb = Seat(b, 1, 1, 1);
    ra->warning = rb->warning = 2;
    for (diskplaer* m = a->MemberHead; m; m = m->next) Seat(m->pPlayer, 1, 1, 0);
    for (diskplaer* m = b->MemberHead; m; m = m->next) Seat(m->pPlayer, 1, 1, 1);
    for (int j = 1; j <= 4; ++j) {
      Game(ra, j, j == 2 ? 2 : 0, 0);
      Game(rb, j, j == 2 ? 1 : 0, j == 2 ? 2.f : 0.f);
    }
  }
};

}  // namespace rstest
