#pragma once
// Shared internals of the entrant, round-record and round code of the data
// manager (not installed; the model's own sources include it).
#include <string>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"

struct PlayersImpl {
  // The current group (the competition record's pCurGroup), or null.
  static fGroup* CurGroup(const CMainDataSever* m) {
    return m->pSysParameter ? m->pSysParameter->pCurGroup : nullptr;
  }
  // Team kinds whose team records are entrants with rounds of their own.
  static bool TeamEntrants(const fGroup* g) { return g && (g->ToopType == 1 || g->ToopType == 2); }

  // Stores a round record as SaveRival does, without the republish mark.
  static int StoreRival(CMainDataSever* m, player* p, Rival* r);
  // Lowers the group's republish mark "upBout_<group>" to `bout` when it is
  // at least `bout`.
  static void LowerUpBout(CMainDataSever* m, int bout);

  // While one lives, SaveRival collects the lowest round it stored and the
  // republish mark is lowered once when the outermost one ends.
  struct UpBoutBatch {
    explicit UpBoutBatch(CMainDataSever* m);
    ~UpBoutBatch();
    // Drop what was collected (the writes were rolled back).
    void Discard();
    CMainDataSever* m;
    bool outer;
  };
  static void NoteRivalBout(CMainDataSever* m, int bout);
};

// Number of characters (code points) of a UTF-8 text.
size_t Utf8Length(const std::string& s);
// The first `n` characters of a UTF-8 text.
std::string Utf8Prefix(const std::string& s, size_t n);
