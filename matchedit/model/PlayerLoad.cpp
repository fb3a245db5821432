// Loading the entrants of the current group (table achievement): the schema
// upgrade, the one-way conversion of first-format groups, the per-leg
// subtotals and the card-level text.
#include <json/json.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "PlayerInternal.h"
#include "datastore/Connection.h"
#include "datastore/Statement.h"
#include "platform/format.h"
#include "platform/json.h"
#include "platform/strings.h"
#include "platform/textcodec.h"
#include "platform/ui.h"

std::string Utf8Prefix(const std::string& s, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (chars == n) return s.substr(0, i);
      ++chars;
    }
  }
  return s;
}

namespace {

// Columns that later versions added to table achievement, in the order they
// are added to an older file.
struct AddedColumn {
  const char* name;
  const char* type;
};
const AddedColumn kAddedColumns[] = {
    {"average_1", "SINGLE not null default 0"},  {"average_2", "SINGLE not null default 0"},
    {"other", "memo"},                           {"AbSeriesSum", "SMALLINT not null default 0"},
    {"SourceId", "INTEGER not null default 0"},  {"CompH", "BIT not null default false"},
    {"stts", "SINGLE not null default 0"},       {"dszjf", "SINGLE not null default 0"},
    {"Berger", "SINGLE"},                        {"MaxDszf", "SINGLE"},
    {"NewLevel", "VARCHAR(20)"},                 {"Winrate", "SINGLE"},
    {"FFailSum", "SINGLE"},                      {"VVictorySum", "SINGLE"},
    {"member_ID", "INTEGER not null default 0"}, {"MYGUID", "VARCHAR(64)"},
    {"isDel", "BIT not null default false"},     {"webLoginID", "INTEGER not null default 0"},
    {"qiands", "SMALLINT not null default 0"},   {"qiandsMc", "SMALLINT not null default 0"},
    {"qiandsStr", "VARCHAR(100)"},               {"qianjfsum", "SMALLINT not null default 0"},
    {"qianjf", "SINGLE"},                        {"bSms", "BIT not null default TRUE"},
    {"Aliases", "VARCHAR(20)"},                  {"Bou", "SMALLINT not null default 0"},
    {"ConVic", "SMALLINT not null default 0"},   {"MinDsfBou", "SMALLINT not null default 0"},
    {"DecreasingBou", "SMALLINT not null default 0"}, {"Dqhs", "SMALLINT not null default 0"},
    {"sumIntegral", "SINGLE"},                   {"Fide", "SINGLE"},
    {"bCompos", "BIT not null default FALSE"},   {"headjf", "SINGLE"},
    {"MaxDsf", "SINGLE"},                        {"MinDsf", "SINGLE"},
    {"CycleSum", "SINGLE"},                      {"integral", "SINGLE"},
    {"Zvic", "SINGLE  not null default 0"},      {"zjf", "SINGLE"},
    {"iType", "SMALLINT not null default 0"},    {"vicCSum", "SMALLINT"},
    {"DeuCSum", "SMALLINT"},                     {"FaiCSum", "SMALLINT"},
    {"Auxiliary", "SINGLE"},                     {"vicSum", "SMALLINT"},
    {"DeuSum", "SMALLINT"},                      {"FaiSum", "SMALLINT"},
    {"K", "SINGLE"},                             {"Ra", "SINGLE"},
    {"Dp", "SINGLE"},                            {"DpH", "SINGLE"},
    {"DpL", "SINGLE"},                           {"We", "SINGLE"},
    {"W", "SINGLE"},                             {"WeC", "SINGLE"},
    {"DR", "SINGLE"},                            {"EffectiveBou", "SMALLINT"},
    {"BackBou", "SMALLINT"},                     {"TEL", "VARCHAR(20)"},
    {"VictorySum", "SINGLE"},                    {"FailSum", "SINGLE"},
    {"DeuceSum", "SINGLE"},
};

// Whether connections of their own read the state this connection sees:
// nothing of its own is uncommitted, and either it is in no transaction or
// its transaction keeps other programs from committing until the reading is
// over: it holds the write lock, or it has read a rollback-journal file,
// whose commits wait for its read lock. A transaction that has only read a
// WAL file keeps nobody out: others read the commits made since it began.
bool OthersSeeSameState(DbConnection& conn) {
  if (sqlite3_get_autocommit(conn.Handle())) return true;
  if (conn.TransactionDepth() == 0 || conn.HasUncommitted()) return false;
  const int state = sqlite3_txn_state(conn.Handle(), "main");
  if (state == SQLITE_TXN_WRITE) return true;
  if (state != SQLITE_TXN_READ) return false;
  sqlite3_stmt* st = nullptr;
  bool wal = true;
  if (sqlite3_prepare_v2(conn.Handle(), "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* mode = sqlite3_column_text(st, 0);
    wal = mode && std::string_view(reinterpret_cast<const char*>(mode)) == "wal";
  }
  sqlite3_finalize(st);
  return !wal;
}

constexpr int kAdoSingle = 4;
constexpr int kAdoVarChar = 202;

// Brings table achievement up to date against the open recordset; true when
// anything was added or changed.
bool UpgradeAchievement(CDateBise* db, const DbRecordset& rs, const fGroup* g, int rounds) {
  bool changed = false;
  for (const AddedColumn& c : kAddedColumns) {
    if (db->FindField(rs, c.name) >= 0) {
      if (std::string_view(c.name) == "Zvic" && db->GetFieldType(rs, "Zvic") != kAdoSingle) {
        db->ColumnField("achievement", "Zvic", "SINGLE not null default 0");
        changed = true;
      }
      continue;
    }
    db->AddField("achievement", c.name, c.type);
    changed = true;
  }
  if (g && g->datFormat == 0) {
    for (int n = 1; n <= rounds; ++n) {
      const std::string jf = pf::Format("jf%d", n);
      if (db->FindField(rs, jf) < 0) {
        db->AddField("achievement", jf, "SINGLE not null default 0");
        changed = true;
      }
      for (const char* fmt : {"integral%d", "score%d"}) {
        const std::string col = pf::Format(fmt, n);
        if (db->FindField(rs, col) >= 0 && db->GetFieldType(rs, col) != kAdoSingle) {
          db->ColumnField("achievement", col, "SINGLE");
          changed = true;
        }
      }
    }
  }
  struct TypeFix {
    const char* name;
    int type;
    const char* ddl;
  };
  for (const TypeFix& f : {TypeFix{"RRating", kAdoVarChar, "VARCHAR(20)"},
                           TypeFix{"IRating", kAdoSingle, "SINGLE not null default 0"},
                           TypeFix{"IRatingSum", kAdoSingle, "SINGLE not null default 0"}}) {
    if (db->FindField(rs, f.name) >= 0 && db->GetFieldType(rs, f.name) != f.type) {
      db->ColumnField("achievement", f.name, f.ddl);
      changed = true;
    }
  }
  return changed;
}

// Round records of every entrant of a group, read with one query and handed
// out per entrant id: one query for the whole group instead of one per entrant.
// When the file's committed state is all there is to read, the rounds are read
// in two ranges at once, each on a connection of its own on a worker thread,
// while the loader reads the entrant rows; inside a transaction they are read
// on the file's own connection.
class GroupRivals {
 public:
  ~GroupRivals() {
    for (Part& part : parts_) {
      if (part.worker.joinable()) part.worker.join();
      Free(part.chains);
    }
    Free(chains_);
  }
  // Starts reading the records of rounds 1 to `limit` of group `groupId`;
  // with `oneConnection` they are read on the file's own connection.
  void Start(CDateBise* db, int groupId, int limit, bool oneConnection) {
    groupId_ = groupId;
    limit_ = limit;
    if (!db->pConn) return;
    {
      DbRecordset probe;
      if (!db->ExctSql("SELECT * FROM Rival WHERE 0", probe)) return;
      if (db->FindField(probe, "compositor") < 0)
        db->AddField("Rival", "compositor", "SMALLINT not null default 0");
    }
    started_ = true;
    DbConnection& conn = *db->pConn;
    const std::string path = conn.Path();
    if (oneConnection || !conn.IsOpen() || path.empty() || path == ":memory:" || !OthersSeeSameState(conn))
      return;
    const int mid = limit / 2;
    parts_[0].from = 0;
    parts_[0].to = limit > 1 ? mid : limit;
    parts_[1].from = parts_[0].to;
    parts_[1].to = limit;
    for (Part& part : parts_) {
      if (part.from >= part.to) continue;
      part.worker = std::thread([this, &part, path] {
        DbConnection own;
        if (!own.Open(path, true, true)) return;
        part.rc = Read(own, part.from, part.to, part.chains);
        // A statement that could not be prepared keeps its reason (a busy
        // file among them) in the connection's error list.
        if (part.rc == kNotPrepared && !own.Errors().empty()) {
          part.error = own.Errors().front().description;
          part.rc = own.Errors().front().native;
        } else if (part.rc != SQLITE_DONE) {
          part.error = sqlite3_errmsg(own.Handle());
        }
        part.ran = true;
      });
      part.started = true;
    }
  }
  // Waits for the reading (or does it here); false when it failed, reported.
  bool Finish(CDateBise* db) {
    if (!started_) return false;
    bool allRan = true;
    for (Part& part : parts_) {
      if (part.worker.joinable()) part.worker.join();
      if (part.started && !part.ran) allRan = false;
    }
    if (!db->pConn) return false;
    DbConnection& conn = *db->pConn;
    int rc = SQLITE_DONE;
    if (!parts_[0].started || !allRan) {
      // No workers, or one could not open the file: read on the file's own
      // connection, all rounds at once.
      for (Part& part : parts_) Free(part.chains);
      rc = Read(conn, 0, limit_, chains_);
      if (rc != SQLITE_DONE && rc != kNotPrepared) conn.AddSqliteError(rc);
    } else {
      for (Part& part : parts_)
        if (part.rc != SQLITE_DONE && rc == SQLITE_DONE) {
          rc = part.rc;
          conn.AddError(part.error, part.rc);
        }
      // The later rounds follow the earlier ones in each entrant's chain.
      chains_ = std::move(parts_[0].chains);
      parts_[0].chains.clear();
      for (auto& [id, later] : parts_[1].chains) {
        Chain& c = chains_[id];
        if (!c.head) {
          c = later;
        } else {
          c.tail->next = later.head;
          later.head->prev = c.tail;
          c.tail = later.tail;
        }
      }
      parts_[1].chains.clear();
    }
    if (rc == SQLITE_DONE) return true;
    db->ReportErrors(kSql);
    return false;
  }
  // Moves the round records of entrant `id` into `p`.
  void Give(player* p) {
    p->RivalHead = p->RivalTail = p->CurRival = nullptr;
    auto it = chains_.find(p->id);
    if (it == chains_.end()) return;
    p->RivalHead = it->second.head;
    p->RivalTail = it->second.tail;
    for (Rival* r = p->RivalHead; r; r = r->next) {
      if (r->move == 1) ++p->Move1Sum;
      if (r->move == 2) ++p->Move2Sum;
    }
    chains_.erase(it);
  }

 private:
  struct Chain {
    Rival* head = nullptr;
    Rival* tail = nullptr;
  };
  static bool Before(const Rival* a, const Rival* b) {
    return a->Bout != b->Bout ? a->Bout < b->Bout : a->id < b->id;
  }
  static void InsertOrdered(Chain& c, Rival* r) {
    Rival* after = c.tail;
    while (after && Before(r, after)) after = after->prev;
    LinkBefore(c.head, c.tail, r, after ? after->next : c.head);
  }
  using Chains = std::unordered_map<int, Chain>;
  // Rounds `from` + 1 to `to`, read on a thread of its own.
  struct Part {
    int from = 0;
    int to = 0;
    std::thread worker;
    bool started = false;
    bool ran = false;  // the worker read (successfully or not)
    int rc = SQLITE_DONE;
    std::string error;
    Chains chains;
  };
  static void Free(Chains& chains) {
    for (auto& [id, chain] : chains) FreeChain(chain.head, chain.tail);
    chains.clear();
  }
  static constexpr const char* kSql =
      "SELECT [playid],[Bout],[id],[Seat],[order],[result],[rival],[warning],[jf],[integral],[score],"
      "[move],[compositor] FROM Rival WHERE playid IN (SELECT id FROM achievement WHERE [Group]=?) "
      "AND Bout>? AND Bout<=?";
  static constexpr int kNotPrepared = -1;
  // Reads rounds `from` + 1 to `to` straight from the prepared statement
  // into `chains`: a group's round records are the bulk of every load. The
  // last step's result code, or kNotPrepared with the connection's errors set.
  int Read(DbConnection& conn, int from, int to, Chains& chains) const {
    sqlite3_stmt* st = conn.Prepare(kSql);
    if (!st || !conn.Bind(st, {groupId_, from, to})) {
      if (st) sqlite3_reset(st);
      return kNotPrepared;
    }
    auto num = [st](int c, int def) { return sqlite3_column_type(st, c) == SQLITE_NULL ? def : sqlite3_column_int(st, c); };
    auto real = [st](int c) {
      return sqlite3_column_type(st, c) == SQLITE_NULL ? 0.0f : static_cast<float>(sqlite3_column_double(st, c));
    };
    // Each record goes straight into its entrant's chain, in (Bout, id)
    // order. Rows mostly arrive in that order already, so the walk back from
    // the tail is short; nothing is gathered first.
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      auto* r = new Rival;
      const int playId = num(0, 0);
      r->Bout = static_cast<short>(num(1, -1));
      r->id = num(2, 0);
      r->Seat = num(3, -1);
      const int order = num(4, 0);
      r->order = static_cast<short>(order == 255 ? 1 : order);
      r->result = r->Seat < 0 ? static_cast<unsigned char>(RESULT_OUT) : static_cast<unsigned char>(num(5, 0));
      r->rival = static_cast<unsigned short>(num(6, 0));
      r->warning = static_cast<unsigned char>(num(7, 0));
      r->jf = real(8);
      r->integral = real(9);
      r->score = real(10);
      r->move = static_cast<unsigned char>(num(11, 0));
      r->compositor = num(12, 0);
      InsertOrdered(chains[playId], r);
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc;
  }
  Chains chains_;
  int groupId_ = 0;
  int limit_ = 0;
  bool started_ = false;
  Part parts_[2];
};

// Positions of the columns the loader reads, looked up once per load.
struct AchievementColumns {
  explicit AchievementColumns(const DbStatement& rs) {
    auto ix = [&rs](const char* n) { return rs.FieldIndex(n); };
    Group = ix("Group"), isDel = ix("isDel"), id = ix("id"), MYGUID = ix("MYGUID"), iType = ix("iType");
    member_ID = ix("member_ID"), webLoginID = ix("webLoginID"), number = ix("number"), name = ix("name");
    Aliases = ix("Aliases"), troop = ix("troop"), TEL = ix("TEL"), bSms = ix("bSms"), sex = ix("sex");
    bTroop = ix("bTroop"), bCompos = ix("bCompos"), bSeeds = ix("bSeeds"), IDNumber = ix("IDNumber");
    Native = ix("Native"), photo = ix("photo"), other = ix("other"), warning = ix("warning");
    sumwarning = ix("sumwarning"), IRating = ix("IRating"), K = ix("K"), RRating = ix("RRating");
    CompH = ix("CompH");
    for (const auto& f : kFloats) floats.push_back(ix(f.name));
    for (const auto& f : kInts) ints.push_back(ix(f.name));
    for (const auto& f : kTexts) texts.push_back(ix(f.name));
  }
  int Group, isDel, id, MYGUID, iType, member_ID, webLoginID, number, name, Aliases, troop, TEL, bSms, sex,
      bTroop, bCompos, bSeeds, IDNumber, Native, photo, other, warning, sumwarning, IRating, K, RRating,
      CompH;
  std::vector<int> floats, ints, texts;

  struct FloatField {
    const char* name;
    float player::*field;
  };
  struct IntField {
    const char* name;
    int player::*field;
  };
  struct TextField {
    const char* name;
    std::string player::*field;
  };
  // The remaining columns, each into the field of the same name.
  static constexpr FloatField kFloats[] = {
      {"Auxiliary", &player::Auxiliary}, {"zjf", &player::zjf},
      {"dszjf", &player::dszjf},         {"integral", &player::integral},
      {"sumIntegral", &player::sumIntegral}, {"IRatingSum", &player::IRatingSum},
      {"Ra", &player::Ra},               {"Dp", &player::Dp},
      {"DpH", &player::DpH},             {"DpL", &player::DpL},
      {"We", &player::We},               {"WeC", &player::WeC},
      {"W", &player::W},                 {"DR", &player::DR},
      {"Cumulative", &player::Cumulative}, {"SmallMark", &player::SmallMark},
      {"MaxDsf", &player::MaxDsf},       {"MaxDszf", &player::MaxDszf},
      {"MinDsf", &player::MinDsf},       {"CycleSum", &player::CycleSum},
      {"average", &player::average},     {"average_1", &player::average_1},
      {"average_2", &player::average_2}, {"summation", &player::summation},
      {"VictorySum", &player::VictorySum}, {"DeuceSum", &player::DeuceSum},
      {"FailSum", &player::FailSum},     {"VVictorySum", &player::VVictorySum},
      {"FFailSum", &player::FFailSum},   {"Berger", &player::Berger},
      {"Fide", &player::Fide},           {"Zvic", &player::Zvic},
      {"headjf", &player::headjf},       {"Winrate", &player::Winrate},
      {"qianjf", &player::qianjf},       {"stts", &player::stts},
  };
  static constexpr IntField kInts[] = {
      {"DecreasingBou", &player::DecreasingBou}, {"MinDsfBou", &player::MinDsfBou},
      {"Bou", &player::Bou},                     {"EffectiveBou", &player::EffectiveBou},
      {"vicCSum", &player::vicCSum},             {"DeuCSum", &player::DeuCSum},
      {"FaiCSum", &player::FaiCSum},             {"vicSum", &player::vicSum},
      {"DeuSum", &player::DeuSum},               {"FaiSum", &player::FaiSum},
      {"victory", &player::victory},             {"BackBou", &player::BackBou},
      {"ConVic", &player::ConVic},               {"Dqhs", &player::Dqhs},
      {"qianjfsum", &player::qianjfsum},         {"qiands", &player::qiands},
      {"qiandsMc", &player::qiandsMc},           {"compositor", &player::compositor},
      {"SourceId", &player::SourceId},           {"AbSeriesSum", &player::AbSeriesSum},
  };
  static constexpr TextField kTexts[] = {
      {"qiandsStr", &player::qiandsStr},
      {"NewLevel", &player::NewLevel},
  };
};

// Round records are looked up by entrant and round and games by round record
// on every save and load; files made before these indexes existed get them.
bool EnsureLookupIndexes(CDateBise* db) {
  struct Ix {
    const char* name;
    const char* table;
    const char* sql;
  };
  static const Ix kIndexes[] = {
      {"Rival_playid", "Rival", "CREATE INDEX Rival_playid ON Rival(playid, Bout)"},
      {"RivalScore_RivalId", "RivalScore", "CREATE INDEX RivalScore_RivalId ON RivalScore(RivalId, jcSum)"},
      {"achievement_Group", "achievement", "CREATE INDEX achievement_Group ON achievement([Group], number)"},
  };
  for (const Ix& ix : kIndexes) {
    DbValue v;
    if (db->QueryValue("SELECT name FROM sqlite_master WHERE type='index' AND name=?", {ix.name}, v)) continue;
    // A list that could not be read says nothing about the index.
    if (!db->pConn || !db->pConn->Errors().empty()) return false;
    if (db->FindFromName(ix.table)) db->ExecuteSql(ix.sql);
  }
  return true;
}

// Positions of a first-format group's per-round columns of one round.
struct FirstFormatRound {
  int Seat, order, result, rival, warning, jf, score, move;
};

// Groups from this many rows on are read in two halves at once.
constexpr int kSplitRows = 1000;

// Which rows of the table are the group's entrants, and what is read of them.
struct RowChoice {
  int groupId = 0;
  bool individualsOnly = false;  // rows of team records are left out
  bool legs = false;             // the per-leg subtotals' text is read
};

// One entrant row as read, before it joins the lists.
struct EntrantRow {
  int id = 0;
  std::string guid;
  bool hasRRating = false;
  std::string legs;           // the per-leg subtotals' text
  std::unique_ptr<player> p;  // the entrant, for a live row of the group
};

// Reads the row `rs` stands on into `row`. Only what needs nothing but the
// row is done here, so that a worker thread can do it.
void ReadEntrantRow(const DbStatement& rs, const AchievementColumns& col, const RowChoice& choice,
                    EntrantRow& row) {
  const int group = rs.Int(col.Group, 0);
  const bool isDel = rs.Flag(col.isDel, false);
  row.id = rs.Int(col.id, 0);
  row.guid = rs.Text(col.MYGUID);
  const short iType = static_cast<short>(rs.Int(col.iType, 0));
  if (group != choice.groupId || isDel || (choice.individualsOnly && iType != 0)) return;

  row.p = std::make_unique<player>();
  player* p = row.p.get();
  p->id = row.id;
  p->member_ID = rs.Int(col.member_ID, 0);
  p->webLoginID = rs.Int(col.webLoginID, 0);
  p->Group = group;
  p->number = rs.Int(col.number, 0);
  p->name = rs.Text(col.name, "--");
  p->Aliases = rs.Text(col.Aliases);
  p->troop = rs.Text(col.troop, "--");
  p->iType = iType;
  p->TEL = rs.Text(col.TEL, " ");
  p->bSms = rs.Flag(col.bSms, true) ? 1 : 0;
  p->sex = rs.Flag(col.sex, true) ? 1 : 0;
  p->bTroop = rs.Flag(col.bTroop, false) ? 1 : 0;
  p->bCompos = rs.Flag(col.bCompos, true) ? 1 : 0;
  p->bSeeds = rs.Flag(col.bSeeds, false) ? 1 : 0;
  p->IDNumber = rs.Text(col.IDNumber, " ");
  p->Native = rs.Text(col.Native, " ");

  // A photo column holding anything but bytes gives no photo at all, never
  // a byte count without bytes.
  if (!rs.IsNull(col.photo)) {
    const DbValue photo = rs.Value(col.photo);
    if (photo.type() == DbValue::Blob && !photo.AsBlob().empty())
      p->photo.Assign(photo.AsBlob().data(), static_cast<unsigned>(photo.AsBlob().size()));
  }

  if (choice.legs) row.legs = rs.Text(col.other);

  p->warning = rs.Int(col.warning, 0);
  p->sumwarning = rs.Int(col.sumwarning, 0);
  p->IRating = static_cast<float>(rs.Real(col.IRating, 0.0));
  p->K = static_cast<float>(rs.Real(col.K, 0.0));
  p->pLevel = nullptr;
  p->RRating = rs.Text(col.RRating);
  row.hasRRating = !rs.IsNull(col.RRating);
  for (size_t i = 0; i < col.floats.size(); ++i)
    p->*AchievementColumns::kFloats[i].field = static_cast<float>(rs.Real(col.floats[i], 0.0));
  for (size_t i = 0; i < col.ints.size(); ++i)
    p->*AchievementColumns::kInts[i].field = rs.Int(col.ints[i], 0);
  for (size_t i = 0; i < col.texts.size(); ++i)
    p->*AchievementColumns::kTexts[i].field = rs.Text(col.texts[i]);
  p->CompH = rs.Int(col.CompH, 0) != 0;
  p->Move1Sum = p->Move2Sum = 0;
  p->MemberHead = p->MemberTail = nullptr;
}

// The second half of a group's rows, read on a connection of its own on a
// worker thread.
class EntrantRows {
 public:
  ~EntrantRows() { Discard(); }
  void Start(const std::string& path, std::string sql, DbParams params, const RowChoice& choice) {
    sql_ = std::move(sql);
    params_ = std::move(params);
    choice_ = choice;
    worker_ = std::thread([this, path] {
      DbConnection own;
      if (!own.Open(path, true, true)) return;
      ran_ = true;
      failed_ = !Read(own);
      if (failed_ && !own.Errors().empty()) error_ = own.Errors().front();
    });
  }
  // Waits for the worker; when it could not open the file, reads on `conn`.
  // False when the reading failed, with the error on `conn`.
  bool Finish(DbConnection& conn) {
    if (worker_.joinable()) worker_.join();
    if (!ran_) {
      rows_.clear();
      return Read(conn);
    }
    if (failed_) conn.AddError(error_.description, error_.native, error_.source);
    return !failed_;
  }
  std::vector<EntrantRow>& Rows() { return rows_; }
  const std::string& Sql() const { return sql_; }
  // Waits for the worker and drops what it read and no one took.
  void Discard() {
    if (worker_.joinable()) worker_.join();
    rows_.clear();
  }

 private:
  bool Read(DbConnection& conn) {
    DbStatement rs;
    if (!rs.Prepare(conn, sql_) || !rs.Bind(params_)) return false;
    const AchievementColumns col(rs);
    while (rs.Next()) ReadEntrantRow(rs, col, choice_, rows_.emplace_back());
    const bool ok = !rs.Failed();
    rs.Reset();
    return ok;
  }
  std::string sql_;
  DbParams params_;
  RowChoice choice_;
  std::thread worker_;
  bool ran_ = false;
  bool failed_ = false;
  DbError error_;
  std::vector<EntrantRow> rows_;
};

// A read transaction on a connection while it lives: all it reads is of one
// commit (in a rollback-journal file no other connection can commit
// meanwhile; in WAL mode it goes on reading the commit it began with).
class ReadSnapshot {
 public:
  explicit ReadSnapshot(DbConnection& conn) : conn_(conn) {
    // The first read takes the lock that the transaction then holds.
    on_ = sqlite3_exec(conn_.Handle(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (on_) sqlite3_exec(conn_.Handle(), "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
  }
  ~ReadSnapshot() {
    if (on_) sqlite3_exec(conn_.Handle(), "COMMIT", nullptr, nullptr, nullptr);
  }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  DbConnection& conn_;
  bool on_ = false;
};

// The file's change counter as `conn` sees it: it moves with every commit of
// another connection. -1 when it cannot tell, as while a read of its own is
// still open (that read would not see a later commit).
long long DataVersion(DbConnection& conn) {
  if (!conn.IsOpen() || sqlite3_txn_state(conn.Handle(), nullptr) != SQLITE_TXN_NONE) return -1;
  sqlite3_stmt* st = nullptr;
  long long version = -1;
  if (sqlite3_prepare_v2(conn.Handle(), "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    version = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return version;
}

std::function<void()>& ParallelReadHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

// ---- per-leg subtotals ----

int CMainDataSever::LoadXhAssistant(player* p, const std::string& text) {
  if (!p || text.empty()) return 1;
  Json::Value root;
  if (!pf::json::Parse(text, root) || !root.isArray()) return 1;
  for (Json::ArrayIndex i = 0; i < 2 && i < root.size(); ++i) {
    const Json::Value& o = root[i];
    if (!o.isObject()) continue;
    XhLeg& leg = p->XhAssistant[i];
    auto real = [&o](const char* key, float& f) {
      if (o.isMember(key) && o[key].isNumeric()) f = o[key].asFloat();
    };
    auto whole = [&o](const char* key, int& v) {
      if (o.isMember(key) && o[key].isNumeric()) v = pf::json::AsInt(o[key], v);
    };
    real("integral", leg.integral);
    real("CycleSum", leg.CycleSum);
    whole("vicSum", leg.vicSum);
    whole("DeuSum", leg.DeuSum);
    real("Zvic", leg.Zvic);
    whole("warningsum", leg.warningsum);
    whole("BackBou", leg.BackBou);
    whole("Dqhs", leg.Dqhs);
    whole("victory", leg.victory);
  }
  return 1;
}

namespace {
std::string LegsText(const XhLeg (&legs)[2]) {
  Json::Value root(Json::arrayValue);
  for (const XhLeg& leg : legs) {
    Json::Value o(Json::objectValue);
    o["integral"] = static_cast<double>(leg.integral);
    o["CycleSum"] = static_cast<double>(leg.CycleSum);
    o["vicSum"] = leg.vicSum;
    o["DeuSum"] = leg.DeuSum;
    o["Zvic"] = static_cast<double>(leg.Zvic);
    o["warningsum"] = leg.warningsum;
    o["BackBou"] = leg.BackBou;
    o["Dqhs"] = leg.Dqhs;
    o["victory"] = leg.victory;
    root.append(o);
  }
  // Compact: the same members and numbers as the indented form older saves
  // wrote, which every reader parses alike, without indentation or line ends
  // (227 bytes against 327 for a row whose legs are zero).
  static const Json::StreamWriterBuilder writer = [] {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return b;
  }();
  return Json::writeString(writer, root);
}

bool StoredFieldsZero(const XhLeg& l) {
  return l.integral == 0 && l.CycleSum == 0 && l.vicSum == 0 && l.DeuSum == 0 && l.Zvic == 0 &&
         l.warningsum == 0 && l.BackBou == 0 && l.Dqhs == 0 && l.victory == 0;
}
}  // namespace

std::string CMainDataSever::XhAssistantToStr(player* p) {
  // Outside double round robins the subtotals stay zero; their text is the
  // same for every entrant and is made once.
  if (StoredFieldsZero(p->XhAssistant[0]) && StoredFieldsZero(p->XhAssistant[1])) return PlayersImpl::ZeroLegsText();
  return LegsText(p->XhAssistant);
}

const std::string& PlayersImpl::ZeroLegsText() {
  static const std::string zero = [] {
    XhLeg legs[2];
    return LegsText(legs);
  }();
  return zero;
}

// ---- card levels ----

std::string CMainDataSever::Pk_pjToChr(int level) {
  if (level <= 0) return std::string();
  std::string out;
  if (level > 13) {
    const int aces = (level - 14) / 13 + 1;
    out.append(static_cast<size_t>(aces), 'A');
    level -= 13 * aces;
  }
  static const char* const kFaces[] = {"J", "Q", "K", "A"};
  if (level >= 10) out += kFaces[level - 10];
  else out += pf::Format("%d", level + 1);
  return out;
}

// ---- team records ----

int CMainDataSever::AddRoop(short kind, const std::string& team, player** head, player** tail,
                            player** found) {
  if (kind == 0 && team == pf::LoadStr(272)) return 0;
  player* hit = nullptr;
  for (player* t = head ? *head : nullptr; t; t = t->next)
    if (t->name == team) {
      hit = t;
      break;
    }
  if (found) *found = hit;
  if (hit) return 0;

  auto* rec = new player;
  rec->id = -1;
  rec->Group = CurGroupID;
  if (kind > 0) rec->MYGUID = CDateBise::newGUID();
  rec->number = TroopSum + 1;
  rec->name = team;
  rec->iType = 1;
  rec->troop = "--";
  rec->Native.clear();

  if (kind == 1 || kind == 2) {
    const fGroup* g = PlayersImpl::CurGroup(this);
    const int rounds = g ? g->doneBout + 1 : 1;
    for (int b = 1; b <= rounds; ++b) {
      auto* r = new Rival;
      r->Bout = static_cast<short>(b);
      r->Seat = -1;
      r->result = RESULT_OUT;
      rec->AppendRival(r);
    }
    if (Rival* cur = rec->RivalTail) {
      const int k = TroopInSum + 1;
      const int sides = DiskSides > 0 ? DiskSides : 2;
      cur->result = RESULT_NONE;
      cur->Seat = (k + sides - 1) / sides;
      cur->order = static_cast<short>((k + 1) % sides);
      rec->CurRival = cur;
    }
    const int saved = SavePlay(rec, 0);
    if (!saved || rec->id < 0) {
      // Not inserted, so not linked anywhere.
      delete rec;
      if (found) *found = nullptr;
      return 0;
    }
    if (found) *found = rec;
    return saved;
  }

  if (head && tail) {
    LinkTail(*head, *tail, rec);
  }
  return 1;
}

// ---- loading the current group ----

void CMainDataSever::SetParallelReadHook(std::function<void()> hook) { ParallelReadHook() = std::move(hook); }

bool CMainDataSever::LoadPlayrs() {
  DelePlayrs();
  PlayerSum = TroopSum = 0;
  PlayerOutSum = TroopOutSum = 0;
  fGroup* g = PlayersImpl::CurGroup(this);
  if (!pDateBise || !g) return true;
  CDateBise* db = pDateBise;

  int rounds;
  if (g->BpType == 0) rounds = g->doneBout + 1;
  else rounds = g->doneBout < 0 ? g->doneBout + 1 : g->Bout;

  // The table is brought up to date against its columns alone; the rows are
  // then read forward once, each value converted straight into its record.
  {
    DbRecordset columns;
    if (!db->ExctSql("SELECT * FROM achievement WHERE 0", columns)) return false;
    UpgradeAchievement(db, columns, g, rounds);
  }
  // A count that could not be read is no empty group.
  DbValue rowCount;
  if (!db->QueryValue("SELECT count(*) FROM achievement WHERE(([Group]=?))", {CurGroupID}, rowCount)) return false;
  if (rowCount.AsInt(0) == 0) return true;
  if (!EnsureLookupIndexes(db)) {
    db->ReportErrors("SELECT name FROM sqlite_master");
    return false;
  }

  // Writes of the load (new GUIDs, the first-format conversion and its mark)
  // go in one transaction, begun only when the first one is needed.
  std::optional<CDbTransaction> tx;
  bool writeFailed = false;
  auto write = [&]() -> bool {
    if (!tx) tx.emplace(*db);
    return tx->Active();
  };
  PlayersImpl::UpBoutBatch batch(this);

  const bool firstFormat = g->datFormat == 0;
  // Converting rewrites every round result of the group: a copy of the file
  // as it was is kept first, and the conversion is announced.
  const bool converting = firstFormat && rounds > 0;
  if (converting && !db->Output(1)) return false;
  DbConnection& conn = *db->pConn;
  // Rows without a GUID get one; it is stored once the reading is over.
  std::vector<std::pair<int, std::string>> newGuids;
  // Inside a transaction that holds the write lock nobody else commits, so
  // connections of their own read the same state as this one. Outside any
  // transaction another program may commit while the readers run (in WAL
  // mode even while they read), and each connection reads the commit that was
  // last when it began. There the file's change counter, read on its own
  // connection before the first reader starts and after the last one ended,
  // tells whether another connection committed in between; if one did, all
  // that was read is dropped and read again on the file's own connection in
  // one read transaction, so that it is all of one commit.
  const bool checkCommits = !firstFormat && sqlite3_get_autocommit(conn.Handle()) != 0;
  const long long versionBefore = checkCommits ? DataVersion(conn) : -1;
  // On the file's own connection, in one read transaction: when the counter
  // cannot be read, and for the second reading.
  bool oneConnection = checkCommits && versionBefore < 0;
  for (;;) {
    GroupRivals rivals;
    if (!firstFormat) rivals.Start(db, CurGroupID, [&] {
        if (g->BpType == 0) return g->doneBout + 1;
        if (g->BpType == 3) return g->Bout + 1;
        return g->doneBout < 0 ? g->doneBout + 1 : int(g->Bout);
      }(), oneConnection);
    // Begun after the round table's upgrade, which writes.
    std::optional<ReadSnapshot> snapshot;
    if (oneConnection) snapshot.emplace(conn);

    // The rows in number order. A large group whose file holds nothing
    // uncommitted is read in two halves: the second on a connection of its
    // own on a worker thread. A read transaction on the file's connection
    // keeps other writers out of a rollback-journal file until both halves
    // are read.
    const std::string selectSql = "SELECT * FROM achievement WHERE(([Group]=?)) ORDER BY number";
    const int total = rowCount.AsInt(0);
    const bool split = !firstFormat && !oneConnection && total >= kSplitRows && !conn.Path().empty() &&
                       conn.Path() != ":memory:" && OthersSeeSameState(conn);
    const int half = split ? total / 2 : 0;
    if (split) snapshot.emplace(conn);
    DbStatement rs;
    if (!rs.Prepare(conn, split ? selectSql + " LIMIT ?" : selectSql) ||
        !rs.Bind(split ? DbParams{CurGroupID, half} : DbParams{CurGroupID})) {
      db->ReportErrors(selectSql);
      return false;
    }
    const AchievementColumns col(rs);
    std::vector<FirstFormatRound> ff;
    if (firstFormat)
      for (int n = 1; n <= rounds; ++n)
        ff.push_back({rs.FieldIndex(pf::Format("Seat%d", n)), rs.FieldIndex(pf::Format("order%d", n)),
                      rs.FieldIndex(pf::Format("result%d", n)), rs.FieldIndex(pf::Format("rival%d", n)),
                      rs.FieldIndex(pf::Format("warning%d", n)), rs.FieldIndex(pf::Format("jf%d", n)),
                      rs.FieldIndex(pf::Format("score%d", n)), rs.FieldIndex(pf::Format("move%d", n))});

    const RowChoice choice{CurGroupID, g->ToopType == 0 && g->datFormat < 2, g->BpType == 2};
    EntrantRows tail;
    if (split) tail.Start(conn.Path(), selectSql + " LIMIT -1 OFFSET ?", {CurGroupID, half}, choice);

    const std::string& individual = pf::LoadStr(272);
    const bool teamRecordsAreEntrants = g->ToopType == 1 || g->ToopType == 2 || g->BpType == 6;
    const bool groupByTeams = g->ToopType == 0 && g->BpType != 6 && g->datFormat < 2;

    LoopProgress bar(ProgressCtrl, total);
    std::unordered_set<std::string> teamsSeen;
    // The entrants whose round records the rival reading hands out.
    std::vector<player*> withRivals;

    int counter = 0;
    // A row joins the lists in file order; `firstFormatRow` is the statement
    // the row stands on, for the rounds of a first-format group.
    auto join = [&](EntrantRow& row, const DbStatement* firstFormatRow) {
      const int order = counter++;
      bar.Step();
      if (row.guid.empty()) {
        row.guid = CDateBise::newGUID();
        newGuids.emplace_back(row.id, row.guid);
      }
      player* p = row.p.release();
      if (!p) return;
      p->EntryOrder = order;
      p->MYGUID = row.guid;
      if (p->troop == "--") p->troop = individual;
      // A team is looked for in the team list only the first time it shows.
      if (groupByTeams && teamsSeen.insert(p->troop).second) AddRoop(0, p->troop, &TroopHead, &TroopTail, nullptr);
      if (row.hasRRating) p->pLevel = FindLevel(p->RRating);
      if (g->BpType == 2) LoadXhAssistant(p, row.legs);

      if (firstFormat && firstFormatRow) {
        const DbStatement& r0 = *firstFormatRow;
        float sum = 0.0f;
        for (int n = 1; n <= rounds; ++n) {
          const FirstFormatRound& c = ff[static_cast<size_t>(n - 1)];
          auto* r = new Rival;
          r->Bout = static_cast<short>(n);
          r->Seat = r0.Int(c.Seat, -1);
          r->integral = sum;
          const int seatOrder = r0.Int(c.order, 0);
          r->order = static_cast<short>(seatOrder == 255 ? 1 : seatOrder);
          r->result = r->Seat < 0 ? static_cast<unsigned char>(RESULT_OUT) : static_cast<unsigned char>(r0.Int(c.result, 0));
          r->rival = static_cast<unsigned short>(r0.Int(c.rival, 0));
          r->warning = static_cast<unsigned char>(r0.Int(c.warning, 0));
          r->jf = static_cast<float>(r0.Real(c.jf, 0.0));
          r->score = static_cast<float>(r0.Real(c.score, 0.0));
          sum += r->score;
          r->move = static_cast<unsigned char>(r0.Int(c.move, 0));
          if (r->move == 1) ++p->Move1Sum;
          if (r->move == 2) ++p->Move2Sum;
          p->AppendRival(r);
          if (!write() || !SaveRival(p, r)) writeFailed = true;
        }
      } else {
        withRivals.push_back(p);
      }

      player*& head = (p->iType == 1 && teamRecordsAreEntrants) ? TroopHead : PlayerHead;
      player*& tail = (p->iType == 1 && teamRecordsAreEntrants) ? TroopTail : PlayerTail;
      LinkTail(head, tail, p);
      if (&head == &TroopHead) ++TroopSum; else ++PlayerSum;
    };

    while (rs.Next()) {
      EntrantRow row;
      ReadEntrantRow(rs, col, choice, row);
      join(row, &rs);
    }
    bool readFailed = rs.Failed();
    rs.Reset();
    std::string failedSql = selectSql;
    if (split && !readFailed) {
      if (!tail.Finish(conn)) {
        readFailed = true;
        failedSql = tail.Sql();
      } else {
        for (EntrantRow& row : tail.Rows()) join(row, nullptr);
      }
    }
    tail.Discard();
    if (!oneConnection) snapshot.reset();
    if (checkCommits && !oneConnection && ParallelReadHook()) ParallelReadHook()();
    bar.Finish();
    if (readFailed) {
      snapshot.reset();
      // A file that fails in the middle of the rows gives no half list.
      db->ReportErrors(failedSql);
      if (tx) {
        tx->Rollback();
        batch.Discard();
      }
      DelePlayrs();
      return false;
    }
    // Entrants whose round records could not be read are no entrants without
    // rounds: setting up the round would store a round sat out over each.
    if (!firstFormat && !rivals.Finish(db)) {
      snapshot.reset();
      if (tx) {
        tx->Rollback();
        batch.Discard();
      }
      DelePlayrs();
      return false;
    }
    if (checkCommits && !oneConnection) {
      // Every reader is done and no statement of this connection is open, so
      // the counter is read afresh from the file.
      const long long versionAfter = DataVersion(conn);
      if (versionAfter < 0 || versionAfter != versionBefore) {
        // The readers may each have seen another commit. The round records
        // go with `rivals`; nothing has been written (the GUIDs are stored
        // only after the reading).
        DelePlayrs();
        newGuids.clear();
        oneConnection = true;
        continue;
      }
    }
    if (!firstFormat)
      for (player* p : withRivals) rivals.Give(p);
    break;
  }

  for (const auto& [id, guid] : newGuids)
    if (!write() || !db->ExecuteSql("UPDATE achievement SET [MYGUID]=? WHERE [id]=?", {guid, id})) writeFailed = true;

  if (firstFormat && !writeFailed) {
    if (!write() || !db->ExecuteSql("UPDATE [Group] SET [datFormat]=1 WHERE((id=?))", {g->id}))
      writeFailed = true;
  }
  if (tx) {
    if (!writeFailed) writeFailed = !batch.Flush();
    if (writeFailed || !tx->Commit()) {
      // The file keeps its first-format columns and no half-made Rival rows;
      // the next load converts again.
      tx->Rollback();
      batch.Discard();
      if (firstFormat) return false;
    }
  }
  if (firstFormat) g->datFormat = 1;
  if (converting)
    ui::MessageBox(pf::Format(pf::LoadStr(61111).c_str(), g->name.c_str(), (db->FilePath + ".bak").c_str()));
  CurBout = 0;
  SetStirDiskplaer();
  // Before the match nobody sits out: every entrant loaded is in, as one
  // added by hand counts at once. Once the match has started the current
  // round's records count them.
  if (g->doneBout < 0) {
    PlayerInSum = static_cast<short>(PlayerSum);
    TroopInSum = static_cast<short>(TroopSum);
  }
  return true;
}
