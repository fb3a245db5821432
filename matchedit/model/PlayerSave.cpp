// Saving, deleting and freeing entrant records, and making a round current.
#include <cstring>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "DbRead.h"
#include "PlayerInternal.h"
#include "platform/format.h"
#include "platform/json.h"
#include "platform/parallel.h"
#include "platform/strings.h"
#include "platform/textcodec.h"
#include "platform/ui.h"

namespace {

// Columns written by SavePlay after [Group], MYGUID and iType, in order; the
// values come from PlayerValues in the same order.
const char* const kSavedColumns[] = {
    "number",      "name",       "webLoginID",    "member_ID",  "Aliases",   "troop",     "sex",
    "TEL",         "bSms",       "bTroop",        "bCompos",    "bSeeds",    "IDNumber",  "Native",
    "IRating",     "RRating",    "warning",       "sumwarning", "IRatingSum", "Cumulative", "sumIntegral",
    "DecreasingBou", "SmallMark", "MaxDsf",       "MaxDszf",    "MinDsf",    "MinDsfBou", "average",
    "Auxiliary",   "zjf",        "dszjf",         "summation",  "VictorySum", "DeuceSum", "FailSum",
    "VVictorySum", "FFailSum",   "victory",       "BackBou",    "Zvic",      "Dqhs",      "ConVic",
    "compositor",  "vicCSum",    "DeuCSum",       "FaiCSum",    "vicSum",    "DeuSum",    "FaiSum",
    "K",           "Ra",         "Dp",            "DpH",        "DpL",       "We",        "W",
    "WeC",         "DR",         "Berger",        "Fide",       "Bou",       "EffectiveBou", "integral",
    "CycleSum",    "headjf",     "Winrate",       "qianjf",     "qianjfsum", "qiands",    "qiandsMc",
    "qiandsStr",   "stts",       "CompH",         "SourceId",   "AbSeriesSum", "other",   "average_1",
    "average_2",
};
constexpr size_t kSavedCount = sizeof(kSavedColumns) / sizeof(kSavedColumns[0]);

// A yes/no column, stored as -1 or 0.
struct Flag {
  bool v;
};

// Hands the values of kSavedColumns, in order, to `put`, each as a getter
// that reads it: a caller wanting a few of them reads only those (the values
// lie across a dozen cache lines of the record).
template <class Put>
void EachPlayerGetter(const player* p, const std::string& troop, const std::string& other, Put&& put) {
#define V(e) put([&]() -> decltype(auto) { return (e); })
  auto b = [](int x) { return Flag{x != 0}; };
  V(p->number), V(p->name), V(p->webLoginID), V(p->member_ID), V(p->Aliases), V(troop);
  V(b(p->sex)), V(p->TEL), V(b(p->bSms)), V(b(p->bTroop)), V(b(p->bCompos)), V(b(p->bSeeds));
  V(p->IDNumber), V(p->Native), V(p->IRating), V(p->RRating), V(p->warning), V(p->sumwarning);
  V(p->IRatingSum), V(p->Cumulative), V(p->sumIntegral), V(p->DecreasingBou), V(p->SmallMark);
  V(p->MaxDsf), V(p->MaxDszf), V(p->MinDsf), V(p->MinDsfBou), V(p->average), V(p->Auxiliary);
  V(p->zjf), V(p->dszjf), V(p->summation), V(p->VictorySum), V(p->DeuceSum), V(p->FailSum);
  V(p->VVictorySum), V(p->FFailSum), V(p->victory), V(p->BackBou), V(p->Zvic), V(p->Dqhs);
  V(p->ConVic), V(p->compositor), V(p->vicCSum), V(p->DeuCSum), V(p->FaiCSum), V(p->vicSum);
  V(p->DeuSum), V(p->FaiSum), V(p->K), V(p->Ra), V(p->Dp), V(p->DpH), V(p->DpL), V(p->We);
  V(p->W), V(p->WeC), V(p->DR), V(p->Berger), V(p->Fide), V(p->Bou), V(p->EffectiveBou);
  V(p->integral), V(p->CycleSum), V(p->headjf), V(p->Winrate), V(p->qianjf), V(p->qianjfsum);
  V(p->qiands), V(p->qiandsMc), V(p->qiandsStr), V(p->stts), V(Flag{p->CompH}), V(p->SourceId);
  V(p->AbSeriesSum), V(other), V(p->average_1), V(p->average_2);
#undef V
}

// Hands the values of kSavedColumns, in order, to `put`.
template <class Put>
void EachPlayerValue(const player* p, const std::string& troop, const std::string& other, Put&& put) {
  EachPlayerGetter(p, troop, other, [&](auto&& get) { put(get()); });
}

void PlayerValues(const player* p, const std::string& troop, const std::string& other, DbParams& v) {
  EachPlayerValue(p, troop, other, [&v](const auto& x) {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, Flag>) v.emplace_back(x.v);
    else v.emplace_back(x);
  });
}

// Binds the values straight from the record, from mark `first` on; the texts
// are bound in place and have to outlive the run.
int BindPlayerValues(DbStatement& st, int first, const player* p, const std::string& troop,
                     const std::string& other) {
  int i = first;
  EachPlayerValue(p, troop, other, [&](const auto& x) {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, Flag>) st.BindFlag(i++, x.v);
    else if constexpr (std::is_same_v<T, std::string>) st.BindText(i++, x);
    else if constexpr (std::is_floating_point_v<T>) st.BindReal(i++, static_cast<double>(x));
    else st.BindInt(i++, static_cast<long long>(x));
  });
  return i;
}

const std::string& InsertSql() {
  static const std::string sql = [] {
    std::string cols = "[Group],[MYGUID],[iType]", marks = "?,?,?";
    for (const char* c : kSavedColumns) {
      cols += std::string(",[") + c + "]";
      marks += ",?";
    }
    return "insert into [achievement](" + cols + ") values (" + marks + ")";
  }();
  return sql;
}

const std::string& UpdateSql() {
  static const std::string sql = [] {
    std::string s = "UPDATE [achievement] SET [MYGUID]=?";
    for (const char* c : kSavedColumns) s += std::string(",[") + c + "]=?";
    return s + " WHERE [id]=?";
  }();
  return sql;
}

}  // namespace

// ---- one record ----

int CMainDataSever::SavePlay(player* p, unsigned char mode) {
  return PlayersImpl::SavePlayer(this, p, mode, false);
}

bool PlayersImpl::SaveStatements::Prepare(CDateBise* db) {
  if (!db || !db->pConn) return false;
  const bool ok = player.Prepare(*db->pConn, UpdateSql()) && rival.Prepare(*db->pConn, RivalUpdateByIdSql());
  // Without them each row goes the ordinary way.
  db->pConn->ClearErrors();
  return ok;
}

DbStatement* PlayersImpl::SaveStatements::Columns(CDateBise* db, const std::string& sql) {
  bool full = false;
  if (DbStatement* st = db->pConn->Kept(sql, &full)) return st;
  if (!full) return nullptr;
  auto made = std::make_unique<DbStatement>();
  if (!made->Prepare(*db->pConn, sql)) return nullptr;
  own.push_back(std::move(made));
  return own.back().get();
}

int PlayersImpl::SavePlayer(CMainDataSever* m, player* p, unsigned char mode, bool strict, SaveStatements* kept) {
  if (!p) return 0;
  CDateBise* db = m->pDateBise;
  fGroup* g = CurGroup(m);
  if (!db) return mode <= 1 ? 0 : 1;

  // One record's statements go together. Inside a save of the whole group
  // (strict) the group's transaction already holds them, and any failure
  // counts; alone, a failed round record or photo leaves the row saved.
  std::optional<CDbTransaction> tx;
  if (!strict) {
    tx.emplace(*db);
    if (!tx->Active()) return 0;
  }
  bool inserted = false;
  const int oldEntryOrder = p->EntryOrder;
  if (mode <= 1) {
    if (p->MYGUID.empty()) p->MYGUID = CDateBise::newGUID();
    if (pf::Utf8Length(p->qiandsStr) > 100) p->qiandsStr = Utf8Prefix(p->qiandsStr, 99);
    std::string troop = p->troop;
    if ((!g || g->ToopType == 0) && troop == pf::LoadStr(272)) troop = "--";

    DbParams v;
    v.reserve(kSavedCount + 4);
    if (p->id < 0) {
      v.insert(v.end(), {m->CurGroupID, p->MYGUID, int(p->iType)});
      PlayerValues(p, troop, m->XhAssistantToStr(p), v);
      if (!db->ExecuteSql(InsertSql(), v)) return 0;
      p->id = static_cast<int>(db->LastInsertId());
      p->EntryOrder = (g ? g->playNum + g->RoopNum : 0) + 1;
      inserted = true;
    } else if (kept && kept->player.IsReady()) {
      const std::string other = m->XhAssistantToStr(p);
      DbStatement& st = kept->player;
      st.BindText(1, p->MYGUID);
      const int last = BindPlayerValues(st, 2, p, troop, other);
      st.BindInt(last, p->id);
      if (!st.Run()) {
        db->ReportErrors(st.Sql());
        return 0;
      }
    } else {
      v.push_back(p->MYGUID);
      PlayerValues(p, troop, m->XhAssistantToStr(p), v);
      v.push_back(p->id);
      if (!db->ExecuteSql(UpdateSql(), v)) return 0;
    }
  }
  // A record without a row has no round rows either (they would name no entrant).
  if ((mode == 0 || mode == 2) && p->CurRival && p->id > 0) {
    if (!StoreRival(m, p, p->CurRival, nullptr, kept)) {
      if (strict) return 0;
    } else {
      NoteRivalBout(m, p->CurRival->Bout);
    }
  }
  const unsigned char photoFlag = p->photo.bFlag;
  if (WritePhoto(m, p) < 0 && strict) return 0;
  if (tx && !tx->Commit()) {
    // Nothing reached the file: the record is as it was before the call.
    if (inserted) {
      p->id = -1;
      p->EntryOrder = oldEntryOrder;
    }
    p->photo.bFlag = photoFlag;
    return 0;
  }

  if (inserted && mode == 0) {
    if (p->iType == 1) {
      LinkTail(m->TroopHead, m->TroopTail, p);
      ++m->TroopSum;
      ++m->TroopInSum;
      if (g) ++g->RoopNum;
      p->ClearMembers();
    } else {
      LinkTail(m->PlayerHead, m->PlayerTail, p);
      ++m->PlayerSum;
      ++m->PlayerInSum;
      if (g) ++g->playNum;
    }
  }
  return 1;
}

int PlayersImpl::WritePhoto(CMainDataSever* m, player* p) {
  if (!p || !p->photo.bFlag) return 0;
  p->photo.bFlag = 0;
  CDateBise* db = m->pDateBise;
  if (!db) return 0;
  DbValue bytes = p->photo.nSize > 0 && p->photo.pData ? DbValue::FromBlob(p->photo.pData, p->photo.nSize)
                                                       : DbValue(DbValue::Bytes{});
  if (!db->ExecuteSql("UPDATE achievement SET [photo]=? WHERE (([id]=?))", {bytes, p->id})) return -1;
  return db->Changes() > 0 ? 1 : 0;
}

int CMainDataSever::UpDataplayPhoto(player* p) { return PlayersImpl::WritePhoto(this, p) > 0 ? 1 : 0; }

void PlayersImpl::PackRow(CMainDataSever* m, const player* p, std::string& out) {
  const std::string other = m->XhAssistantToStr(const_cast<player*>(p));
  // Sized first and then filled through a cursor: a take packs thousands of
  // rows of some eighty values each.
  size_t need = p->MYGUID.size() + 1;
  EachPlayerValue(p, p->troop, other, [&need](const auto& x) {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, Flag>) need += 1;
    else if constexpr (std::is_same_v<T, std::string>) need += sizeof(size_t) + x.size();
    else need += sizeof x;
  });
  const size_t at = out.size();
  out.resize(at + need);
  char* w = out.data() + at;
  std::memcpy(w, p->MYGUID.data(), p->MYGUID.size());
  w += p->MYGUID.size();
  *w++ = '\0';
  EachPlayerValue(p, p->troop, other, [&w](const auto& x) {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, Flag>) {
      *w++ = x.v ? '\1' : '\0';
    } else if constexpr (std::is_same_v<T, std::string>) {
      const size_t n = x.size();
      std::memcpy(w, &n, sizeof n);
      w += sizeof n;
      std::memcpy(w, x.data(), n);
      w += n;
    } else {
      std::memcpy(w, &x, sizeof x);
      w += sizeof x;
    }
  });
}

namespace {

using ColumnSet = PlayersImpl::RowColumns;
static_assert(kSavedCount <= 128, "RowColumns holds 128 columns");

// Walks a row packed by PackRow beside the record's values now: `changed`
// gets the columns whose packed bytes differ. False when the packed row does
// not have the record's layout.
bool ChangedColumns(const player* p, const std::string& other, std::string_view before, ColumnSet& changed) {
  const char* at = before.data();
  const char* const end = at + before.size();
  const size_t guid = p->MYGUID.size();
  if (size_t(end - at) < guid + 1 || before.compare(0, guid, p->MYGUID) != 0 || at[guid] != '\0') return false;
  at += guid + 1;
  size_t i = 0;
  bool fits = true;
  EachPlayerValue(p, p->troop, other, [&](const auto& x) {
    using T = std::decay_t<decltype(x)>;
    if (!fits) return;
    if constexpr (std::is_same_v<T, Flag>) {
      if (at == end) {
        fits = false;
        return;
      }
      if ((*at++ != '\0') != x.v) changed.Add(i);
    } else if constexpr (std::is_same_v<T, std::string>) {
      size_t n;
      if (size_t(end - at) < sizeof n) {
        fits = false;
        return;
      }
      std::memcpy(&n, at, sizeof n);
      at += sizeof n;
      if (size_t(end - at) < n) {
        fits = false;
        return;
      }
      if (n != x.size() || std::memcmp(at, x.data(), n) != 0) changed.Add(i);
      at += n;
    } else {
      if (size_t(end - at) < sizeof x) {
        fits = false;
        return;
      }
      if (std::memcmp(at, &x, sizeof x) != 0) changed.Add(i);
      at += sizeof x;
    }
    ++i;
  });
  return fits && at == end && i == kSavedCount;
}

}  // namespace

bool PlayersImpl::DiffColumns(CMainDataSever* m, const player* p, std::string_view before, RowColumns& changed) {
  changed = RowColumns{};
  return ChangedColumns(p, m->XhAssistantToStr(const_cast<player*>(p)), before, changed);
}

int PlayersImpl::WriteColumns(CMainDataSever* m, player* p, RowColumns changed, SaveStatements& kept) {
  CDateBise* db = m->pDateBise;
  if (!db || !db->pConn || p->id <= 0) return -1;
  if (changed.Empty()) return 1;
  // A row without its GUID gets one, written with the whole row.
  if (p->MYGUID.empty()) return -1;
  // The values as SavePlay writes them.
  if (pf::Utf8Length(p->qiandsStr) > 100) {
    p->qiandsStr = Utf8Prefix(p->qiandsStr, 99);
    for (size_t i = 0; i < kSavedCount; ++i)
      if (std::strcmp(kSavedColumns[i], "qiandsStr") == 0) changed.Add(i);
  }
  const fGroup* g = CurGroup(m);
  std::string troop = p->troop;
  if ((!g || g->ToopType == 0) && troop == pf::LoadStr(272)) troop = "--";
  // The subtotals' text is made only when it is written.
  static const size_t kOther = [] {
    for (size_t i = 0; i < kSavedCount; ++i)
      if (std::strcmp(kSavedColumns[i], "other") == 0) return i;
    return kSavedCount;
  }();
  const std::string other = changed.Has(kOther) ? m->XhAssistantToStr(p) : std::string();

  DbStatement*& st = kept.playerColumns[{changed.bits[0], changed.bits[1]}];
  if (!st) {
    std::string sql = "UPDATE [achievement] SET ";
    bool first = true;
    for (size_t i = 0; i < kSavedCount; ++i) {
      if (!changed.Has(i)) continue;
      sql += first ? "[" : ",[";
      sql += kSavedColumns[i];
      sql += "]=?";
      first = false;
    }
    sql += " WHERE [id]=?";
    st = kept.Columns(db, sql);
    if (!st) {
      // The whole row goes the ordinary way, which reports what fails.
      db->pConn->ClearErrors();
      kept.playerColumns.erase({changed.bits[0], changed.bits[1]});
      return -1;
    }
  }
  size_t i = 0;
  int mark = 1;
  EachPlayerGetter(p, troop, other, [&](auto&& get) {
    if (changed.Has(i++)) {
      const auto& x = get();
      using T = std::decay_t<decltype(x)>;
      if constexpr (std::is_same_v<T, Flag>) st->BindFlag(mark++, x.v);
      else if constexpr (std::is_same_v<T, std::string>) st->BindText(mark++, x);
      else if constexpr (std::is_floating_point_v<T>) st->BindReal(mark++, static_cast<double>(x));
      else st->BindInt(mark++, static_cast<long long>(x));
    }
  });
  st->BindInt(mark, p->id);
  if (!st->Run()) {
    db->ReportErrors(st->Sql());
    return 0;
  }
  return 2;
}

// ---- every record ----

int CMainDataSever::SaveAllPlay(unsigned char mode) {
  if (!pDateBise) return 0;
  fGroup* g = PlayersImpl::CurGroup(this);
  LoopProgress bar(ProgressCtrl, PlayerSum + TroopSum);

  // A changed photo is marked written as it goes; when the whole save is
  // rolled back the marks come back, so the photo is written next time.
  std::vector<player*> photos;

  PlayersImpl::UpBoutBatch batch(this);
  CDbTransaction tx(*pDateBise);
  bool ok = tx.Active();
  // Every row runs the same two statements: prepared once, kept by handle.
  PlayersImpl::SaveStatements kept;
  const bool haveKept = ok && kept.Prepare(pDateBise);
  auto save = [&](player* p) {
    if (p->photo.bFlag) photos.push_back(p);
    if (!PlayersImpl::SavePlayer(this, p, mode, true, haveKept ? &kept : nullptr)) ok = false;
    bar.Step();
  };
  if (PlayersImpl::TeamEntrants(g)) {
    for (player* t = TroopHead; t && ok; t = t->next) {
      if (t->id <= 0) continue;
      save(t);
      // Only stored members: an unsaved one would be inserted and linked a
      // second time.
      for (diskplaer* d = t->MemberHead; d && ok; d = d->next)
        if (d->pPlayer && d->pPlayer->id > 0) save(d->pPlayer);
    }
  } else {
    for (player* p = PlayerHead; p && ok; p = p->next)
      if (p->id > 0) save(p);
  }
  if (ok) ok = batch.Flush();
  if (ok) ok = tx.Commit() != 0;
  if (!ok) {
    tx.Rollback();
    batch.Discard();
    for (player* p : photos) p->photo.bFlag = 1;
  }
  bar.Finish();
  return ok ? 1 : 0;
}

// ---- making a round current ----

namespace {

// Below this many entrants a part of a round switch is not worth a thread:
// a field of a couple of thousand switches in a fraction of a millisecond,
// less than waking the workers costs.
constexpr size_t kMinSwitchPart = 2500;

// The entrants a knockout's stored bracket seats in round `a`: the ids of
// its matches of that round as the bracket was last saved (the results of
// the rounds before move the entrants on and are saved with them, so the
// round is seated before it is current). Nothing when the bracket has not
// been made or cannot be read: the caller then judges by the rounds alone.
// A failed read is in the connection's failure log and refuses the read of
// the group.
std::optional<std::unordered_set<int>> BracketSeats(CDateBise& db, int groupId, int a) {
  DbRecordset rs;
  if (!db.ExctSql("SELECT * FROM GroupParameter WHERE(([Group]=?))", {groupId}, rs) || db.FindField(rs, "other") < 0 ||
      !rs.MoveFirst() || rs.IsEOF())
    return std::nullopt;
  const std::string text = me::RStr(rs, "other");
  Json::Value root;
  if (text.empty() || !pf::json::Parse(text, root)) return std::nullopt;
  const Json::Value& round =
      pf::json::Element(pf::json::ArrayMember(root, "ResultVal"), static_cast<Json::ArrayIndex>(a - 1));
  std::unordered_set<int> seated;
  if (round.isArray())
    for (const Json::Value& match : round)
      for (Json::ArrayIndex slot = 0; slot < 2; ++slot) {
        const int id = pf::json::AsInt(pf::json::Element(pf::json::Member(match, "play"), slot), -1);
        if (id > 0) seated.insert(id);
      }
  if (seated.empty()) return std::nullopt;
  return seated;
}

}  // namespace

void CMainDataSever::SetStirplayer(int a, bool levelStart) {
  fGroup* g = PlayersImpl::CurGroup(this);
  CurBout = static_cast<unsigned char>(a);
  PlayerOutSum = TroopOutSum = PlayerInSum = TroopInSum = 0;
  const bool twoLists = PlayersImpl::TeamEntrants(g) && g->BpType != 5;
  if (a < 1) {
    // No round: nothing is current, and no record of a round 0 is made.
    CurBout = 0;
    for (player* list : {PlayerHead, TroopHead})
      for (player* r = list; r; r = r->next) r->CurRival = nullptr;
    return;
  }

  // New sitting-out records are stored together: one transaction, one
  // update of the republish mark.
  PlayersImpl::UpBoutBatch batch(this);
  std::optional<CDbTransaction> tx;
  bool failed = false;
  std::vector<Rival*> made;
  // Rows of round `a` that already exist (a round deleted and made again);
  // read once, at the first record that needs storing.
  // A list that cannot be read gives -1: a record stored without it could
  // double or overwrite a row.
  std::optional<std::unordered_map<int, int>> rowsOfRound;
  bool rowsRead = false;
  auto rowOf = [&](int playId) -> int {
    if (!rowsOfRound) {
      rowsOfRound.emplace();
      DbRecordset rs;
      rowsRead = pDateBise->ExctSql("SELECT [playid],[id] FROM Rival WHERE [Bout]=? AND [playid] IN "
                                    "(SELECT id FROM achievement WHERE [Group]=?)",
                                    {a, CurGroupID}, rs) != 0;
      if (rowsRead)
        for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext())
          rowsOfRound->emplace(rs.Value(0).AsInt(0), rs.Value(1).AsInt(0));
    }
    if (!rowsRead) return -1;
    auto it = rowsOfRound->find(playId);
    return it == rowsOfRound->end() ? 0 : it->second;
  };
  // The stored row of an entrant's round, as the loader reads it: an open
  // takes a row it finds over making one up, so opening never changes a
  // result.
  auto storedRow = [&](int rowId, Rival& x) {
    DbRecordset rs;
    if (!pDateBise->ExctSql("SELECT [Seat],[order],[result],[rival],[warning],[jf],[integral],[score],[move],"
                            "[compositor] FROM Rival WHERE [id]=?",
                            {rowId}, rs) ||
        !rs.MoveFirst() || rs.IsEOF())
      return false;
    x.id = rowId;
    x.Seat = rs.Value(0).AsInt(-1);
    const int order = rs.Value(1).AsInt(0);
    x.order = static_cast<short>(order == 255 ? 1 : order);
    x.result = x.Seat < 0 ? static_cast<unsigned char>(RESULT_OUT) : static_cast<unsigned char>(rs.Value(2).AsInt(0));
    x.rival = static_cast<unsigned short>(rs.Value(3).AsInt(0));
    x.warning = static_cast<unsigned char>(rs.Value(4).AsInt(0));
    x.jf = static_cast<float>(rs.Value(5).AsDouble(0));
    x.integral = static_cast<float>(rs.Value(6).AsDouble(0));
    x.score = static_cast<float>(rs.Value(7).AsDouble(0));
    x.move = static_cast<unsigned char>(rs.Value(8).AsInt(0));
    x.compositor = rs.Value(9).AsInt(0);
    return true;
  };

  // Opening a group whose match is made (its first round stored with a
  // record for every entrant; an older wizard's group without one is read as
  // not started): entrants without a single round record are entrants taken
  // in without one, or entrants whose records the file lost. Their round sat out is stored only when the organiser agrees;
  // else the open writes nothing and is refused.
  // Entrants with records of earlier rounds but none of this one lost the
  // round being played, and are asked about the same way, for a round the
  // group plays (a finished group's next round is only ever sat out). A
  // knockout's next round holds only those who go on, stored with the result
  // that sends them there: there the round is lost for an entrant the stored
  // bracket seats in it without a record of it, and for a winner of the round
  // before without one (a single knockout). Without a bracket to say who
  // plays, it is lost for everybody when nobody has one (a double knockout's
  // losers may wait a round). A group switch asks what the open asks.
  const bool knockout = g && (g->BpType == 3 || g->BpType == 4);
  // A knockout's round holds only those who go on: the records of the
  // entrants already out follow from the rounds stored, so an open derives
  // them in memory (id 0, stored with the next change that is saved) and
  // writes nothing, unless the organiser agreed to restore a lost round.
  bool deriveOnly = knockout && opening_;
  if (opening_ && g && g->doneBout >= 0 && a == g->doneBout + 1 && pDateBise) {
    int bare = 0, lost = 0, recorded = 0, inRound = 0;
    // Entrants of a knockout without the round, judged by its bracket once
    // the rounds alone have been looked at: a round every entrant holds
    // needs no reading of the bracket.
    std::vector<const player*> without;
    for (int list = 0; list < (twoLists ? 2 : 1); ++list)
      for (player* r = list == 1 ? TroopHead : PlayerHead; r; r = r->next) {
        if (r->id <= 0) continue;
        if (!r->RivalHead) {
          ++bare;
          continue;
        }
        ++recorded;
        if (a > g->Bout) continue;
        const Rival* before = nullptr;
        bool has = false;
        for (Rival* x = r->RivalHead; x && !has; x = x->next) {
          has = x->Bout == a;
          if (x->Bout == a - 1) before = x;
        }
        if (has) ++inRound;
        else if (!knockout || (g->BpType == 3 && before && before->result == RESULT_WIN)) ++lost;
        else without.push_back(r);
      }
    if (knockout && a <= g->Bout && !without.empty()) {
      if (const std::optional<std::unordered_set<int>> seats = BracketSeats(*pDateBise, g->id, a)) {
        for (const player* r : without) lost += static_cast<int>(seats->count(r->id));
      } else if (inRound == 0) {
        lost = recorded;
      }
    }
    auto ask = [&](int open, int change, int count) {
      return ui::MessageBox(pf::Format(pf::LoadStr(switching_ ? change : open).c_str(), g->name.c_str(), a, count),
                            "", MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    if ((bare > 0 && !ask(70406, 70464, bare)) || (lost > 0 && !ask(70465, 70466, lost))) {
      openDeclined_ = true;
      return;
    }
    if (bare > 0 || lost > 0) deriveOnly = false;
  }

  // The rounds before `a` counted for one entrant, its running points set
  // and its record of round `a` made current. Without `make`, an entrant with
  // no record of round `a` is left for later (false): making one stores it.
  struct Counts {
    int out = 0, in = 0;
  };
  // Inlined where it is used: a switch of a couple of thousand entrants is a
  // fraction of a millisecond, and a call for each of them shows in it.
  auto setOne = [&](player* r, bool teamList, bool make, Counts& counts) __attribute__((always_inline)) {
    float f;
    if (levelStart && r->pLevel) {
      f = r->pLevel->Mark;
      if (r->RivalHead) r->RivalHead->integral = f;
    } else {
      f = r->RivalHead ? r->RivalHead->integral : 0.0f;
    }
    int colorRun = 0, forfeitRun = 0, forfeitSum = 0, balance = 0, move1 = 0, move2 = 0;
    Rival* cur = nullptr;
    // The counters cover the rounds before round a.
    for (Rival* x = r->RivalHead; x && x->Bout <= a; x = x->next) {
      x->integral = f;
      if (x->Bout == a) {
        cur = x;
        break;
      }
      if (x->Seat > 0) {
        if (x->rival != 1) {
          if (x->order == 0) {
            colorRun = colorRun < 0 ? 1 : colorRun + 1;
            ++balance;
          } else {
            colorRun = colorRun > 0 ? -1 : colorRun - 1;
            --balance;
          }
        }
        if (x->result == RESULT_FORFEITED) {
          ++forfeitRun;
          ++forfeitSum;
        } else {
          forfeitRun = 0;
        }
      }
      if (x->move == 1) ++move1;
      else if (x->move == 2) ++move2;
      f += x->score;
    }
    if (!cur && !make) return false;
    r->ColorRun = colorRun;
    r->ForfeitRun = forfeitRun;
    r->ForfeitSum = forfeitSum;
    r->ColorBalance = balance;
    r->Move1Sum = move1;
    r->Move2Sum = move2;
    if (!cur) {
      cur = new Rival;
      cur->Bout = static_cast<short>(a);
      cur->Seat = (twoLists && !teamList) ? -1 : 0;
      cur->integral = f;
      cur->result = RESULT_OUT;
      Rival* after = r->RivalHead;
      while (after && after->Bout <= a) after = after->next;
      LinkBefore(r->RivalHead, r->RivalTail, cur, after);
      const int row = pDateBise && r->id > 0 && (!failed || opening_) ? rowOf(r->id) : 0;
      if (row < 0) {
        failed = true;
      } else if (row > 0 && opening_) {
        if (!storedRow(row, *cur)) failed = true;
      } else {
        made.push_back(cur);
        if (pDateBise && !failed && r->id > 0 && !deriveOnly) {
          if (!tx) tx.emplace(*pDateBise);
          if (!tx->Active() || !PlayersImpl::StoreRival(this, r, cur, &row)) failed = true;
          else PlayersImpl::NoteRivalBout(this, cur->Bout);
        }
      }
    }
    // The rounds after it keep their points before them too: a knockout
    // corrected in an earlier round still holds the matches played later,
    // and every sheet reads a round's running points from its record.
    float later = f + cur->score;
    for (Rival* x = cur->next; x; x = x->next) {
      x->integral = later;
      later += x->score;
    }
    (cur->result == RESULT_OUT ? counts.out : counts.in)++;
    r->CurRival = cur;
    return true;
  };
  // Each entrant touches only its own records, so the entrants that hold a
  // record of round `a` are set side by side (walking thousands of records
  // is most of a round switch); those without one get it made and stored
  // here afterwards, in list order, as they always were.
  std::vector<player*> all;
  for (int list = 0; list < (twoLists ? 2 : 1); ++list) {
    const bool teamList = list == 1;
    player* const head = teamList ? TroopHead : PlayerHead;
    // A small list goes in one walk (the count only chooses the way).
    if (pf::PartCount(static_cast<size_t>(teamList ? TroopSum : PlayerSum), kMinSwitchPart) <= 1) {
      Counts total;
      for (player* r = head; r; r = r->next) setOne(r, teamList, true, total);
      (teamList ? TroopOutSum : PlayerOutSum) += total.out;
      (teamList ? TroopInSum : PlayerInSum) += total.in;
      continue;
    }
    all.clear();
    for (player* r = head; r; r = r->next) all.push_back(r);
    const size_t parts = pf::PartCount(all.size(), kMinSwitchPart);
    std::vector<Counts> counts(parts);
    std::vector<std::vector<size_t>> without(parts);
    pf::InParts(all.size(), parts, [&](size_t part, size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i)
        if (!setOne(all[i], teamList, false, counts[part])) without[part].push_back(i);
    });
    // The parts cover the list in order, so part by part is list order.
    Counts total;
    for (size_t part = 0; part < parts; ++part) {
      total.out += counts[part].out;
      total.in += counts[part].in;
      for (size_t i : without[part]) setOne(all[i], teamList, true, total);
    }
    (teamList ? TroopOutSum : PlayerOutSum) += total.out;
    (teamList ? TroopInSum : PlayerInSum) += total.in;
  }
  if (tx) {
    if (!failed) failed = !batch.Flush();
    if (failed || !tx->Commit()) {
      // The records stay in memory with id 0 and are inserted by the next save.
      tx->Rollback();
      batch.Discard();
      for (Rival* x : made) x->id = 0;
    }
  }

  if (twoLists) {
    // Members in board order of the round: playing boards ascending, the
    // others after them; equal boards keep their previous order.
    for (player* t = TroopHead; t; t = t->next) {
      diskplaer* oldHead = t->MemberHead;
      t->MemberHead = t->MemberTail = nullptr;
      auto board = [](diskplaer* d) {
        return d->pPlayer && d->pPlayer->CurRival ? d->pPlayer->CurRival->Seat : 0;
      };
      for (diskplaer* d = oldHead; d;) {
        diskplaer* nextOld = d->next;
        const int b = board(d);
        diskplaer* before = t->MemberHead;
        while (before && !(b >= 0 ? board(before) > b : board(before) < b)) before = before->next;
        LinkBefore(t->MemberHead, t->MemberTail, d, before);
        d = nextOld;
      }
    }
  }
}

void CMainDataSever::SetRoundIntegrals() {
  for (player* list : {PlayerHead, TroopHead})
    for (player* r = list; r; r = r->next) {
      float f = r->RivalHead ? r->RivalHead->integral : 0.0f;
      for (Rival* x = r->RivalHead; x; x = x->next) {
        x->integral = f;
        f += x->score;
      }
    }
}

// ---- deleting ----

bool CMainDataSever::KeepEntrantIdsGivenOut(CDateBise& db, long long id) {
  DbValue counter;
  if (!db.QueryValue("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='sqlite_sequence'", {}, counter))
    return false;
  // A table without a counter hands out its highest id + 1 whatever is done.
  if (counter.AsInt64(0) == 0) return true;
  return db.ExecuteSql("UPDATE sqlite_sequence SET seq=? WHERE name='achievement' AND seq<?", {id, id}) &&
         db.ExecuteSql("INSERT INTO sqlite_sequence(name,seq) SELECT 'achievement',? WHERE NOT EXISTS "
                       "(SELECT 1 FROM sqlite_sequence WHERE name='achievement')",
                       {id});
}

int CMainDataSever::DelePlay(player* p, int renumber) {
  if (!p || !pDateBise) return 0;
  fGroup* g = PlayersImpl::CurGroup(this);
  // The record leaves the list it is in: the team rows of a group whose team
  // records are no entrants were loaded into the player list.
  bool team = false;
  for (player* t = TroopHead; t && !team; t = t->next) team = t == p;
  player*& head = team ? TroopHead : PlayerHead;
  player*& tail = team ? TroopTail : PlayerTail;

  // The delete and the renumbering of the rows behind it go together, so the
  // file never holds a gap or a doubled number that memory does not.
  {
    CDbTransaction tx(*pDateBise);
    if (!tx.Active()) return 0;
    const bool soft = p->webLoginID != 0;
    bool ok = soft ? pDateBise->ExecuteSql("UPDATE [achievement] SET [isDel]=-1 WHERE [id]=?", {p->id})
                   : pDateBise->ExecuteSql("DELETE FROM [achievement] WHERE [id]=?", {p->id});
    // A row that goes takes its round records and their games with it: left
    // behind they would name nobody, and read as round records the file lost.
    if (ok && !soft && p->id > 0) {
      if (pDateBise->FindFromName("RivalScore"))
        ok = pDateBise->ExecuteSql(
            "DELETE FROM RivalScore WHERE [RivalId] IN (SELECT [id] FROM Rival WHERE [playid]=?)", {p->id});
      if (ok && pDateBise->FindFromName("Rival"))
        ok = pDateBise->ExecuteSql("DELETE FROM Rival WHERE [playid]=?", {p->id});
      // The id stays given out: a file whose entrant counter an older
      // version did not keep would hand it to the next entrant added, who
      // would then meet the round records that version left under it.
      if (ok) ok = KeepEntrantIdsGivenOut(*pDateBise, p->id);
    }
    if (!ok) return 0;
    if (renumber) {
      for (player* o = head; o; o = o->next)
        if (o != p && o->number > p->number &&
            !pDateBise->ExecuteSql("UPDATE achievement SET [number]=? WHERE [id]=?", {o->number - 1, o->id}))
          return 0;
    }
    if (!tx.Commit()) return 0;
  }

  if (p->prev) p->prev->next = p->next; else if (head == p) head = p->next;
  if (p->next) p->next->prev = p->prev; else if (tail == p) tail = p->prev;
  // A member leaves its team's chain too: no link may name a freed record.
  if (!team)
    for (player* t = TroopHead; t; t = t->next)
      for (diskplaer* d = t->MemberHead; d;) {
        diskplaer* n = d->next;
        if (d->pPlayer == p) {
          Unlink(t->MemberHead, t->MemberTail, d);
          delete d;
        }
        d = n;
      }
  const int entryOrder = p->EntryOrder, number = p->number;
  const bool teamRow = p->iType == 1;
  delete p;
  // An unsaved team record of an individual group was never counted.
  if (team) {
    if (TroopSum) --TroopSum;
    --TroopInSum;
  } else {
    if (PlayerSum) --PlayerSum;
    --PlayerInSum;
  }
  if (g) {
    unsigned short& rows = teamRow ? g->RoopNum : g->playNum;
    if (rows) --rows;
  }
  if (!head) tail = nullptr;
  for (player* o = head; o; o = o->next) {
    if (o->EntryOrder > entryOrder) --o->EntryOrder;
    if (o->number > number) --o->number;
    tail = o;
  }
  return 1;
}

void CMainDataSever::DelePlayrs() {
  FreeChain(PlayerHead, PlayerTail);
  FreeChain(TroopHead, TroopTail);
  PlayerSum = PlayerInSum = 0;
  TroopSum = TroopInSum = 0;
}

player* CMainDataSever::FindPlayeNumber(int number, int id) {
  for (player* p = PlayerHead; p; p = p->next)
    if (p->number == number && p->id != id) return p;
  return nullptr;
}
