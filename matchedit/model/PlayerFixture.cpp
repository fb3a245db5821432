// Test and benchmark files: entrants of a group with paired rounds and results.
#include <algorithm>
#include <numeric>
#include <random>

#include "PlayerInternal.h"
#include "datastore/DateBise.h"
#include "matchedit/fixture.h"
#include "platform/format.h"

namespace me::fixture {

namespace {

// One entrant's row. Every column a save writes holds what a save of a new
// entrant puts there: a new entrant's texts (a space for phone, ID number and
// native place), the zero subtotals, and zero in the number columns without a
// default. A row as the program makes it is as wide as this, and costs as
// much to read and write. The new id, or 0.
int InsertEntrant(CDateBise& db, int groupId, int number, const std::string& name, const std::string& troop,
                  int iType, double rating, const std::vector<unsigned char>& photo) {
  DbValue pic = photo.empty() ? DbValue() : DbValue(photo);
  static const std::string sql = [] {
    std::string s =
        "INSERT INTO achievement([Group],[number],[name],[troop],[sex],[MYGUID],[iType],[IRating],[K],[photo],"
        "[integral],[other],[TEL],[IDNumber],[Native],[RRating],[Aliases],[qiandsStr]";
    std::string values = "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,' ',' ',' ','','',''";
    for (const char* zero : {"Berger", "MaxDszf", "Winrate", "FFailSum", "VVictorySum", "qianjf", "sumIntegral",
                             "Fide", "headjf", "MaxDsf", "MinDsf", "CycleSum", "zjf", "vicCSum", "DeuCSum",
                             "FaiCSum", "Auxiliary", "vicSum", "DeuSum", "FaiSum", "Ra", "Dp", "DpH", "DpL",
                             "We", "W", "WeC", "DR", "EffectiveBou", "BackBou", "VictorySum", "FailSum",
                             "DeuceSum"}) {
      s += std::string(",[") + zero + "]";
      values += ",0";
    }
    return s + ") " + values + ")";
  }();
  if (!db.ExecuteSql(sql, {groupId, number, name, troop, DbValue(number % 3 != 0), CDateBise::newGUID(), iType,
                           rating, 25.0, pic, 0.0, PlayersImpl::ZeroLegsText()}))
    return 0;
  return static_cast<int>(db.LastInsertId());
}

// One round record of entrant `playId`, and with `game` its one game when it
// sat at a table. False when a statement failed.
bool InsertRound(CDateBise& db, int playId, const Rival& r, bool game) {
  if (!db.ExecuteSql("INSERT INTO Rival([playid],[Bout],[Seat],[rival],[integral],[jf],[order],[result],"
                     "[warning],[score],[move],[compositor]) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                     {playId, int(r.Bout), r.Seat, int(r.rival), r.integral, r.jf, int(r.order), int(r.result),
                      int(r.warning), r.score, int(r.move), r.compositor}))
    return false;
  if (!game || r.Seat <= 0) return true;
  const int rivalId = static_cast<int>(db.LastInsertId());
  return db.ExecuteSql("INSERT INTO RivalScore([RivalId],[jcSum],[order],[result],[warning],[score],"
                       "[score1],[score2],[rival]) VALUES (?,1,?,?,?,?,0,0,?)",
                       {rivalId, int(r.order), int(r.result), int(r.warning), r.score, int(r.rival)}) != 0;
}

}  // namespace

std::vector<int> AddEntrants(CDateBise& db, int groupId, const EntrantsSpec& spec) {
  std::vector<int> ids;
  std::mt19937 rng(spec.seed);
  std::vector<unsigned char> photo(static_cast<size_t>(std::max(spec.photoBytes, 0)));
  for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<unsigned char>(i * 7 + 1);

  for (int n = 1; n <= spec.players; ++n) {
    const std::string troop = spec.teams > 0 ? pf::Format("队%d", (n - 1) % spec.teams + 1) : "--";
    const int id = InsertEntrant(db, groupId, n, pf::Format("选手%d", n), troop, 0, 1500.0 + n, photo);
    if (!id) return {};
    ids.push_back(id);
  }
  std::vector<int> teamIds;
  if (spec.teamRecords)
    for (int t = 1; t <= spec.teams; ++t) {
      const int id = InsertEntrant(db, groupId, t, pf::Format("队%d", t), "--", 1, 1500.0 + t, photo);
      if (!id) return {};
      teamIds.push_back(id);
    }

  std::vector<float> points(ids.size(), 0.0f);
  std::vector<size_t> order(ids.size());
  std::iota(order.begin(), order.end(), size_t{0});
  auto storeRound = [&](int playId, int bout, int seat, int rival, float integral, int side, int result,
                        float score) -> bool {
    Rival r;
    r.Bout = static_cast<short>(bout);
    r.Seat = seat;
    r.rival = static_cast<unsigned short>(rival);
    r.integral = integral;
    r.order = static_cast<short>(side);
    r.result = static_cast<unsigned char>(result);
    r.score = score;
    return InsertRound(db, playId, r, spec.games);
  };

  for (int bout = 1; bout <= spec.rounds; ++bout) {
    std::shuffle(order.begin(), order.end(), rng);
    const size_t pairs = order.size() / 2;
    for (size_t k = 0; k < pairs; ++k) {
      const size_t a = order[2 * k], b = order[2 * k + 1];
      const int seat = static_cast<int>(k) + 1;
      const int draw = static_cast<int>(rng() % 3);  // 0 first wins, 1 second wins, 2 draw
      const int ra = draw == 0 ? 1 : draw == 1 ? 2 : 3;
      const int rb = draw == 0 ? 2 : draw == 1 ? 1 : 3;
      const float sa = ra == 1 ? 2.0f : ra == 3 ? 1.0f : 0.0f;
      const float sb = rb == 1 ? 2.0f : rb == 3 ? 1.0f : 0.0f;
      if (!storeRound(ids[a], bout, seat, 0, points[a], 0, ra, sa)) return {};
      if (!storeRound(ids[b], bout, seat, 0, points[b], 1, rb, sb)) return {};
      points[a] += sa;
      points[b] += sb;
    }
    if (order.size() % 2) {
      const size_t c = order.back();
      if (!storeRound(ids[c], bout, static_cast<int>(pairs) + 1, 1, points[c], 0, 1, 2.0f)) return {};
      points[c] += 2.0f;
    }
    for (int t : teamIds)
      if (!storeRound(t, bout, -1, 0, 0.0f, 0, 5, 0.0f)) return {};
  }
  return ids;
}

std::vector<int> AddPlayedEntrants(CDateBise& db, int groupId, const player* head, bool games) {
  std::vector<int> ids;
  int rounds = 0;
  for (const player* p = head; p; p = p->next) {
    const int id = InsertEntrant(db, groupId, p->number, p->name, p->troop, p->iType, p->IRating, {});
    if (!id) return {};
    ids.push_back(id);
    if (p->RivalTail) rounds = std::max(rounds, int(p->RivalTail->Bout));
  }
  // A round's records are stored together, as when the round was made.
  for (int bout = 1; bout <= rounds; ++bout) {
    size_t k = 0;
    for (const player* p = head; p; p = p->next, ++k)
      for (const Rival* r = p->RivalHead; r; r = r->next)
        if (r->Bout == bout && !InsertRound(db, ids[k], *r, games)) return {};
  }
  return ids;
}

}  // namespace me::fixture
