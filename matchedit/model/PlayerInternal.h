#pragma once
// Shared internals of the entrant, round-record and round code of the data
// manager (not installed; the model's own sources include it).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "datastore/DateBise.h"
#include "datastore/Statement.h"
#include "matchedit/MainDataSever.h"

struct PlayersImpl {
  // The current group (the competition record's pCurGroup), or null.
  static fGroup* CurGroup(const CMainDataSever* m) {
    return m->pSysParameter ? m->pSysParameter->pCurGroup : nullptr;
  }
  // Team kinds whose team records are entrants with rounds of their own.
  static bool TeamEntrants(const fGroup* g) { return g && (g->ToopType == 1 || g->ToopType == 2); }
  // The subtotals' text of an entrant whose two legs are zero, as a save
  // stores it (every entrant outside double round robins).
  static const std::string& ZeroLegsText();

  // The statements a save of many records runs for every row, prepared once
  // and kept by handle for the length of that save.
  struct SaveStatements {
    DbStatement player;  // the update of an entrant's row
    DbStatement rival;   // the update of a round record that knows its row
    // False when either could not be prepared (the rows then go the
    // ordinary way).
    bool Prepare(CDateBise* db);
    // Updates of some columns only, by the set of columns they write: the
    // connection keeps them from one save to the next (Columns).
    std::map<std::pair<uint64_t, uint64_t>, DbStatement*> playerColumns;
    std::map<unsigned, DbStatement*> rivalColumns;
    // The statement `sql` for this save: the one the connection keeps, or,
    // past as many as it keeps, one of this save's own. Null when it cannot
    // be prepared (errors on the connection).
    DbStatement* Columns(CDateBise* db, const std::string& sql);
    std::vector<std::unique_ptr<DbStatement>> own;
  };

  // Stores a round record as SaveRival does, without the republish mark.
  // `existing` (when given) is the id of the row of the entrant's round as a
  // bulk query found it, 0 for none, so the record needs no lookup of its own.
  static int StoreRival(CMainDataSever* m, player* p, Rival* r, const int* existing = nullptr,
                        SaveStatements* kept = nullptr);
  // SavePlay; with `strict` (inside a save of the whole group) a failed round
  // record or photo write fails the record too.
  static int SavePlayer(CMainDataSever* m, player* p, unsigned char mode, bool strict,
                        SaveStatements* kept = nullptr);
  // The values SavePlay writes into an entrant's row, packed onto the end of
  // `out`, so that two takes compare equal exactly when the row would be
  // written the same.
  static void PackRow(CMainDataSever* m, const player* p, std::string& out);
  // The columns of an entrant's row that SavePlay writes, one bit each.
  struct RowColumns {
    uint64_t bits[2] = {0, 0};
    void Add(size_t i) { bits[i / 64] |= uint64_t(1) << (i % 64); }
    bool Has(size_t i) const { return (bits[i / 64] >> (i % 64)) & 1; }
    bool Empty() const { return !bits[0] && !bits[1]; }
  };
  // The columns of a stored entrant's row whose values differ from `before`
  // (PackRow's take of the row). False when the row has to be written whole
  // instead (a take that does not match the record). Only reads, so that
  // many entrants can be compared side by side.
  static bool DiffColumns(CMainDataSever* m, const player* p, std::string_view before, RowColumns& changed);
  // Writes the columns `changed` of a stored entrant's row (DiffColumns'
  // answer) as SavePlay would write them, and nothing when the set is
  // empty. 2 written; 1 nothing to write; 0 failed (reported); -1 when the
  // row has to be written whole instead (a new GUID). `kept` holds the
  // statements.
  static int WriteColumns(CMainDataSever* m, player* p, RowColumns changed, SaveStatements& kept);
  // The columns of a round record's row that StoreRivalColumns writes, one
  // bit each.
  enum RivalColumn : unsigned {
    kRivalSeat = 1u << 0,
    kRivalRival = 1u << 1,
    kRivalIntegral = 1u << 2,
    kRivalOrder = 1u << 3,
    kRivalResult = 1u << 4,
    kRivalWarning = 1u << 5,
    kRivalJf = 1u << 6,
    kRivalScore = 1u << 7,
    kRivalMove = 1u << 8,
    kRivalCompositor = 1u << 9,
  };
  // Updates the columns `columns` (RivalColumn bits) of the row of a round
  // record that knows its row; a row that is gone or belongs to another
  // round is stored whole as StoreRival does.
  static int StoreRivalColumns(CMainDataSever* m, player* p, Rival* r, unsigned columns, SaveStatements& kept);
  // The update of a round record by its id, entrant and round.
  static const std::string& RivalUpdateByIdSql();
  // Writes a changed photo: 1 written, 0 nothing to write, -1 the statement
  // failed.
  static int WritePhoto(CMainDataSever* m, player* p);
  // Lowers the group's republish mark "upBout_<group>" to `bout` when it is
  // at least `bout`. False when the mark could not be written.
  static bool LowerUpBout(CMainDataSever* m, int bout);

  // While one lives, SaveRival collects the lowest round it stored and the
  // republish mark is lowered once when the outermost one ends.
  struct UpBoutBatch {
    explicit UpBoutBatch(CMainDataSever* m);
    ~UpBoutBatch();
    // Drop what was collected (the writes were rolled back).
    void Discard();
    // Lowers the mark now, inside the transaction of the rows it stands for,
    // so that no crash can commit the rows under the old mark. A nested batch
    // leaves it to the outermost one. False when the mark could not be written.
    // With `lowered` (the round the mark was already lowered to in this
    // transaction, 0 for none) a mark already that low is not read again,
    // and `lowered` takes the round it is lowered to.
    bool Flush(int* lowered = nullptr);
    CMainDataSever* m;
    bool outer;
  };
  static void NoteRivalBout(CMainDataSever* m, int bout);
};

// The shared progress bar over a loop of `total` steps. The bar is moved at
// most about a hundred times: every step queued to the UI thread would cost
// more than the work it shows.
class LoopProgress {
 public:
  LoopProgress(CTextProgressCtrl& bar, int total) : bar_(bar), total_(total), stride_(total / 100 + 1) {
    bar_.SetRange(0, total);
    bar_.SetStep(1);
    bar_.SetPos(0);
    bar_.Show(true);
  }
  void Step() {
    if (++done_ % stride_ == 0 || done_ == total_) bar_.SetPos(done_);
  }
  // Back to 0 and hidden.
  void Finish() {
    bar_.SetPos(0);
    bar_.Show(false);
  }

 private:
  CTextProgressCtrl& bar_;
  int total_;
  int stride_;
  int done_ = 0;
};

// The first `n` characters of a UTF-8 text.
std::string Utf8Prefix(const std::string& s, size_t n);
