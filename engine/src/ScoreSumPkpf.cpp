// Card-game team events: match points of every item from the score
// differences of all tables that played it.
#include "engine/ScoreSumPkpf.h"

#include <cmath>
#include <unordered_map>

#include "matchedit/MainDataSever.h"

PkpfItemStore::~PkpfItemStore() = default;

namespace {

// The data manager's item rows. Only a row whose scoring moved is written:
// a result changes the match points of the few items its tables played, and
// the standings of an earlier round, taken for its places, write none.
class DataManagerStore : public PkpfItemStore {
 public:
  DataManagerStore(CMainDataSever& dm, bool store) : dm_(dm), store_(store) {}
  void Load(Rival* row, unsigned short count) override {
    dm_.LoadRivalScore(row, count);
    for (const RivalScore* z : row->Games) loaded_[z] = {z->score1, z->score2};
  }
  void Save(RivalScore* item) override {
    if (!store_) return;
    if (item->id != 0 && !item->bDel) {
      auto it = loaded_.find(item);
      if (it != loaded_.end() && it->second.first == item->score1 && it->second.second == item->score2) return;
    }
    dm_.SaveRivalScore(item);
  }

 private:
  CMainDataSever& dm_;
  const bool store_;
  std::unordered_map<const RivalScore*, std::pair<float, float>> loaded_;
};

}  // namespace

CScoreSumPkpf::CScoreSumPkpf(CMainDataSever* dataSever) : pDataSever(dataSever) {}

CScoreSumPkpf::~CScoreSumPkpf() = default;

bool CScoreSumPkpf::SumMp(bool store) {
  if (!pDataSever || !pDataSever->pSysParameter || !pDataSever->pSysParameter->pCurGroup)
    return false;
  DataManagerStore items(*pDataSever, store);
  SumMp(pDataSever->TroopHead, pDataSever->TroopSum, *pDataSever->pSysParameter->pCurGroup, items);
  return false;
}

void CScoreSumPkpf::SumMp(player* teams, int teamCount, const fGroup& group, PkpfItemStore& store) {
  const int perMatch = group.Match.pkScore + 1;
  const int tables = (teamCount + 1) / 2;
  const int rounds = group.doneBout + 1;

  // The two sides of every table of a round, found in one walk per round.
  struct Side {
    player* team = nullptr;
    Rival* row = nullptr;
  };
  std::vector<ItemInfoScore> items;
  std::unordered_map<int, std::size_t> itemIndex;
  std::vector<RivalScore*> cleared;  // stale values of sit-out rows, stored last
  for (int n = 1; n <= rounds; ++n) {
    std::vector<Side> first(static_cast<std::size_t>(tables) + 1), second(first.size());
    for (player* t = teams; t; t = t->next) {
      Rival* r = t->FindRival(n);
      if (!r || r->Seat < 1 || r->Seat > tables) continue;
      std::vector<Side>& side = r->order == 0 ? first : second;
      if (r->order > 1) continue;
      Side& s = side[static_cast<std::size_t>(r->Seat)];
      if (!s.row) s = Side{t, r};
    }
    for (int seat = 1; seat <= tables; ++seat) {
      const Side a = first[static_cast<std::size_t>(seat)];
      const Side b = second[static_cast<std::size_t>(seat)];
      if (!a.row && !b.row) continue;
      // A team alone at a table (the sitting-out pair of an odd field) has
      // no opponent to be measured against: whatever a file holds for it
      // scores nothing and is compared with nobody.
      if (!a.row || !b.row) {
        Rival* alone = a.row ? a.row : b.row;
        store.Load(alone, static_cast<unsigned short>(perMatch));
        for (RivalScore* z : alone->Games)
          if (z->score1 != 0.0f || z->score2 != 0.0f) {
            z->score1 = z->score2 = 0.0f;
            cleared.push_back(z);
          }
        continue;
      }
      // The set of items the table played is the first team's.
      const int base = perMatch * (a.row->warning - 1) + 1;
      store.Load(a.row, static_cast<unsigned short>(perMatch));
      store.Load(b.row, static_cast<unsigned short>(perMatch));
      const bool tableOpen = a.row->result == RESULT_NONE && b.row->result == RESULT_NONE;
      auto ia = a.row->Games.begin();
      auto ib = b.row->Games.begin();
      for (int k = 0; k < perMatch; ++k) {
        RivalScore* x = ia != a.row->Games.end() ? *ia++ : nullptr;
        RivalScore* y = ib != b.row->Games.end() ? *ib++ : nullptr;
        if (!x && !y) continue;
        // A deal without a winner at a table without a result (a table
        // cleared, or stored with the deal left open) has not been played: it
        // is no tie for the other tables to be measured against, and its rows
        // hold no score.
        auto open = [](const RivalScore* z) { return !z || z->result == 0; };
        if (tableOpen && open(x) && open(y)) {
          for (RivalScore* z : {x, y})
            if (z && (z->score1 != 0.0f || z->score2 != 0.0f)) {
              z->score1 = z->score2 = 0.0f;
              cleared.push_back(z);
            }
          continue;
        }
        const int number = base + k;
        auto [pos, fresh] = itemIndex.try_emplace(number, items.size());
        if (fresh) items.push_back(ItemInfoScore{number, {}});
        const float difference = (x ? x->score : 0.0f) - (y ? y->score : 0.0f);
        items[pos->second].tables.push_back(SonItemInfo{x, y, a.team, b.team, difference});
        for (RivalScore* z : {x, y})
          if (z) z->score1 = z->score2 = 0.0f;
      }
    }
  }

  // Every total is counted afresh: a team that played no deal yet holds none,
  // and no count of deals played.
  for (player* t = teams; t; t = t->next) {
    t->summation = t->dszjf = 0.0f;
    t->EffectiveBou = 0;
  }

  std::vector<player_pkPf> perTeam;
  std::unordered_map<const player*, std::size_t> teamIndex;
  auto addItem = [&](player* team, int item, RivalScore* score) {
    if (!team) return;
    auto [pos, fresh] = teamIndex.try_emplace(team, perTeam.size());
    if (fresh) perTeam.push_back(player_pkPf{team, {}});
    perTeam[pos->second].items.push_back(ItemPkPf{item, score});
  };

  // A team that met an item at two tables (a movement that deals it a set
  // twice) is not scored against its own other result.
  auto shareTeam = [](const SonItemInfo& a, const SonItemInfo& b) {
    for (const player* t : {a.pFirstTeam, a.pSecondTeam})
      if (t && (t == b.pFirstTeam || t == b.pSecondTeam)) return true;
    return false;
  };
  for (ItemInfoScore& item : items) {
    for (SonItemInfo& x : item.tables) {
      float m = 0.0f;
      int s = 0;
      for (const SonItemInfo& other : item.tables) {
        if (&other == &x || shareTeam(x, other)) continue;
        ++s;
        if (other.difference < x.difference) m += 1.0f;
        else if (other.difference == x.difference) m += 0.5f;
      }
      // An item no other table has played has nothing to be compared with:
      // neither side is ahead until another table plays it, so both hold
      // half the percentage and no match points.
      const float percent =
          s > 0 ? static_cast<float>(std::trunc(m / s * 1000.0 + 0.5) / 10.0) : 50.0f;
      if (x.pFirst) {
        x.pFirst->score1 = m;
        x.pFirst->score2 = percent;
      }
      // The second side's share is the rest of the comparison, whether or
      // not the first side has a row.
      if (x.pSecond) {
        x.pSecond->score1 = static_cast<float>(s) - m;
        x.pSecond->score2 = 100.0f - percent;
      }
      if (x.pFirst) store.Save(x.pFirst);
      if (x.pSecond) store.Save(x.pSecond);
      addItem(x.pFirstTeam, item.item, x.pFirst);
      addItem(x.pSecondTeam, item.item, x.pSecond);
    }
  }

  for (RivalScore* z : cleared) store.Save(z);

  for (player_pkPf& t : perTeam) {
    float percent = 0.0f, points = 0.0f;
    for (const ItemPkPf& i : t.items)
      if (i.pScore) {
        percent += i.pScore->score2;
        points += i.pScore->score1;
      }
    t.pTeam->summation = percent / static_cast<float>(t.items.size());
    t.pTeam->dszjf = points;
    t.pTeam->EffectiveBou = static_cast<int>(t.items.size());
  }
}
