// Electronic boards and clock periods: their record savers, the clock of one
// table of the shown round with its online registration, and the board list
// the board-link plug-in edits.
#include <vector>

#include "../eventinfo/ClockStrings.h"
#include "datastore/DateBise.h"
#include "eventsetup/ChessClock.h"
#include "eventsetup/SysSet.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "matchedit/teams.h"
#include "platform/format.h"
#include "platform/ui.h"
#include "webpublish/LinkVantora.h"

using namespace es::clock;

namespace {

// What a failed save must give back to the periods it numbered and stored.
struct PeriodIds {
  // Borrowed, not owned: RestoreIds writes through this pointer, so the period must still exist
  // when a failed save is undone.
  Chessclock_sd_Basics* period;
  int id;
  int sdId;
};

// Must be called before the save runs, because the savers overwrite both ids as they insert rows.
std::vector<PeriodIds> KeepIds(const CListEx<Chessclock_sd_Basics*>& list) {
  std::vector<PeriodIds> ids;
  for (Chessclock_sd_Basics* c : list)
    if (c) ids.push_back({c, c->id, c->Chessclock_sd_id});
  return ids;
}

void RestoreIds(const std::vector<PeriodIds>& ids) {
  for (const PeriodIds& p : ids) {
    p.period->id = p.id;
    p.period->Chessclock_sd_id = p.sdId;
  }
}

}  // namespace

// The deletion flag is tested first, then the id: a nonzero id updates the existing row, and 0
// means a new board that is inserted. Deleting removes only the row; the record in memory stays
// with the caller.
bool CSysSet::SaveEchessboard_Basics(Echessboard_data* board, CDateBise* db) {
  if (!board || !db) return false;
  if (board->bDel) return db->ExecuteSql("DELETE FROM Echessboard WHERE ([id]=?)", {board->id}) != 0;
  if (board->id != 0)
    return db->ExecuteSql(
               "UPDATE Echessboard SET [type]=?,[device_id]=?,[dev_IP]=?,[Group]=?,[seat_num]=?,[seat_num1]=? "
               "WHERE ([id]=?)",
               {static_cast<int>(board->type), board->device_id, board->dev_IP, board->Group,
                static_cast<int>(board->seat_num), static_cast<int>(board->seat_num1), board->id}) != 0;
  // The date is written only on insert, since the UPDATE above leaves the column alone. A zero
  // date is stored as the current time, while board->dateTime itself keeps its zero.
  const SYSTEMTIME when = me::IsZeroDate(board->dateTime) ? me::LocalNow() : board->dateTime;
  if (!db->ExecuteSql(
          "INSERT INTO Echessboard ([type],[device_id],[dev_IP],[Group],[seat_num],[seat_num1],[dateTime]) "
          "VALUES (?,?,?,?,?,?,?)",
          {static_cast<int>(board->type), board->device_id, board->dev_IP, board->Group,
           static_cast<int>(board->seat_num), static_cast<int>(board->seat_num1), me::DateTimeText(when)}))
    return false;
  // The id is set before the surrounding transaction commits, so a caller that rolls back has to
  // restore the old one, as SetDzqp does.
  board->id = static_cast<int>(db->LastInsertId());
  return true;
}

// Chessclock_sd_id decides between update and insert here, independently of period->id, which
// belongs to the row that SaveChessclock writes.
bool CSysSet::SaveChessclock_sd(Chessclock_sd_Basics* period, CDateBise* db) {
  if (!period || !db) return false;
  const DbParams values{static_cast<int>(period->type), period->time_left, static_cast<int>(period->steps),
                        static_cast<int>(period->sec), static_cast<int>(period->count)};
  if (period->Chessclock_sd_id != 0) {
    const DbParams p{static_cast<int>(period->type), period->time_left, static_cast<int>(period->steps),
                     static_cast<int>(period->sec), static_cast<int>(period->count), period->Chessclock_sd_id};
    return db->ExecuteSql("UPDATE Chessclock_sd SET [type]=?,[time_left]=?,[steps]=?,[sec]=?,[count]=? WHERE ([id]=?)",
                          p) != 0;
  }
  if (!db->ExecuteSql("INSERT INTO Chessclock_sd ([type],[time_left],[steps],[sec],[count]) VALUES (?,?,?,?,?)",
                      values))
    return false;
  period->Chessclock_sd_id = static_cast<int>(db->LastInsertId());
  return true;
}

// A period takes two rows: its time values in Chessclock_sd, and a row in the owner's table with
// the owner, the interval, the order and the id of the first row. Both writes should share one
// transaction, as a failure between them would leave half a period.
bool CSysSet::SaveChessclock(Chessclock_sd_Basics* period, CDateBise* db, int owner, unsigned char ownerIsGroup) {
  if (!period || !db) return false;
  // SQL placeholders can bind values but not table or column names, so these are formatted into
  // the statement, from fixed literals only.
  const char* table = ownerIsGroup ? "Chessclock_Group" : "Chessclock_Echessboard";
  const char* ownerColumn = ownerIsGroup ? "Group_id" : "Echessboard_id";
  if (period->bDel) {
    if (!db->ExecuteSql("DELETE FROM Chessclock_sd WHERE ([id]=?)", {period->Chessclock_sd_id})) return false;
    return db->ExecuteSql(pf::Format("DELETE FROM %s WHERE ([id]=?)", table), {period->id}) != 0;
  }
  // This has to come first: the insert below stores Chessclock_sd_id, which a new period receives
  // only in this call.
  if (!SaveChessclock_sd(period, db)) return false;
  if (period->id != 0)
    return db->ExecuteSql(pf::Format("UPDATE %s SET [%s]=?,[interval]=?,[order]=? WHERE ([id]=?)", table, ownerColumn),
                          {owner, static_cast<int>(period->interval), static_cast<int>(period->order),
                           period->id}) != 0;
  if (!db->ExecuteSql(
          pf::Format("INSERT INTO %s ([%s],[interval],[order],[Chessclock_sd]) VALUES (?,?,?,?)", table, ownerColumn),
          {owner, static_cast<int>(period->interval), static_cast<int>(period->order), period->Chessclock_sd_id}))
    return false;
  period->id = static_cast<int>(db->LastInsertId());
  return true;
}

// Returns 1 when a precondition is missing, when the dialog is cancelled and when everything went
// through. It returns 0 when the save fails, when the user declines the question after it, or when
// the online registration fails; in the last two cases the periods are already stored.
int CSysSet::SetChessColock(disk* d, CListEx<RefereeArrange*>* referees, CMainDataSever* data) {
  if (!d || !data || !data->pSysParameter || !data->pDateBise) return 1;
  SysParameter* record = data->pSysParameter;
  fGroup* group = record->pCurGroup;
  if (!group) return 1;
  if ((group->ToopType == 1 || group->ToopType == 2) && group->BpType != 5) {
    ui::MessageBox(pf::LoadStr(kStrTeamGroup));
    return 1;
  }
  // The board on this table of this group: another group may use the same
  // table numbers.
  Echessboard_data* board = nullptr;
  for (Echessboard_data* b : record->Eboards)
    if (b && b->Group == group->id && b->seat_num == d->number) {
      board = b;
      break;
    }
  if (!board) {
    ui::MessageBox(pf::LoadStr(kStrNoClock));
    return 1;
  }

  // What the dialog starts from, so that Cancel puts the periods back as
  // they were, the group's presets included.
  std::vector<Chessclock_sd_Basics> before;
  for (const Chessclock_sd_Basics* c : board->Clocks)
    if (c) before.push_back(*c);
  // A board without periods starts from copies of the group's presets. Their ids are zeroed so
  // that saving inserts rows for this board instead of updating the group's own. They are added
  // after `before` was filled, so Cancel leaves the list empty again.
  if (board->Clocks.IsEmpty())
    for (const Chessclock_sd_Basics* preset : group->Match.ClockList) {
      if (!preset) continue;
      auto* c = new Chessclock_sd_Basics(*preset);
      c->id = 0;
      c->Chessclock_sd_id = 0;
      c->bDel = 0;
      board->Clocks.AddTail(c);
    }

  RefereeArrange* referee = nullptr;
  if (referees)
    for (RefereeArrange* r : *referees)
      if (r && r->Seat == board->seat_num) {
        referee = r;
        break;
      }
  std::string gameId;
  if (referee) {
    referee->device_id = board->device_id;
    gameId = referee->chess_id;
  }

  CSetChessColockDlg dlg(board, gameId);
  if (dlg.exec() != QDialog::Accepted) {
    // The dialog may have changed, added or flagged periods, so the whole list is rebuilt from the
    // copies. Pointers to the earlier period objects are invalid from here on.
    for (Chessclock_sd_Basics* c : board->Clocks) delete c;
    board->Clocks.RemoveAll();
    for (const Chessclock_sd_Basics& c : before) board->Clocks.AddTail(new Chessclock_sd_Basics(c));
    return 1;
  }

  // Numbers the remaining periods from 1 without gaps: of three periods with the second flagged
  // for deletion, the first gets 1 and the third gets 2.
  int interval = 0;
  for (Chessclock_sd_Basics* c : board->Clocks)
    if (c && !c->bDel) c->interval = static_cast<BYTE>(++interval);
  CDateBise& db = *data->pDateBise;
  const std::vector<PeriodIds> ids = KeepIds(board->Clocks);
  es::SettingsSaver saver(db);
  saver.AddStep([&](CDateBise& dbs) {
    // Walks from the last period to the first, so new rows are inserted in reverse list order.
    // Flagged periods go through the same call, which deletes their rows.
    for (auto it = board->Clocks.rbegin(); it != board->Clocks.rend(); ++it)
      if (*it && !SaveChessclock(*it, &dbs, board->id, 0)) return false;
    return true;
  });
  // Flagged periods are freed only after the commit. Freed earlier, they would leave dangling
  // pointers in `ids` for RestoreIds to write through if the save failed.
  const int saved = saver.Run([&] {
    for (auto it = board->Clocks.begin(); it != board->Clocks.end();) {
      if (*it && (*it)->bDel) {
        delete *it;
        it = board->Clocks.erase(it);
      } else {
        ++it;
      }
    }
  });
  if (!saved) {
    // Ids handed out inside the rolled-back transaction do not exist.
    RestoreIds(ids);
    return 0;
  }

  if (ui::MessageBox(pf::LoadStr(kStrResetQuestion), "", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return 0;

  CLinkVantora link(data, true);
  const int round = data->CurBout;
  // A game id that is already known is updated online; otherwise a new entry is requested, and an
  // empty id in return counts as failure.
  if (referee && !referee->chess_id.empty()) {
    if (!link.updateOnlineChess(group, d, board, round, referee->chess_id, true)) return 0;
  } else {
    gameId = link.AddOnlineChessItme(group, d, board, round, true);
    if (gameId.empty()) return 0;
  }

  // Stays null unless an arrangement is created here, which marks who must release it: the referee
  // list takes it over if there is one, otherwise it is deleted after updatArrange has used it.
  RefereeArrange* made = nullptr;
  if (!referee) {
    made = new RefereeArrange;
    made->Group = group->Match.event_group_id;
    made->Bout = round;
    made->Seat = board->seat_num;
    made->Seat1 = board->seat_num1;
    referee = made;
  }
  referee->device_id = board->device_id;
  referee->chess_id = gameId;
  data->updatArrange(referee);
  if (made) {
    if (referees)
      referees->AddTail(made);
    else
      delete made;
  }
  return 1;
}

void CSysSet::SetDzqp(SysParameter* record, CDateBise* db) {
  if (!record || !db) return;
  const es::BoardLinkRun run = es::RunBoardLink(&record->Eboards);
  if (run == es::BoardLinkRun::NoExport) ui::MessageBox(pf::LoadStr(kStrNoExport));
  if (run != es::BoardLinkRun::Ran) return;

  // The boards the user removed go from the list and the file; the others
  // are stored, all in one transaction.
  std::vector<Echessboard_data*> removed, kept;
  for (Echessboard_data* b : record->Eboards)
    if (b) (b->bDel ? removed : kept).push_back(b);
  // Inserting gives new boards an id inside the transaction; these pairs let a failed save set
  // them back to 0, so that the next save inserts them again.
  std::vector<std::pair<Echessboard_data*, int>> oldIds;
  for (Echessboard_data* b : kept) oldIds.emplace_back(b, b->id);
  es::SettingsSaver saver(*db);
  saver.AddStep([&](CDateBise& d) {
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
      if (!SaveEchessboard_Basics(*it, &d)) return false;
    // A board added and removed before it was ever saved has id 0 and no row, so no DELETE is
    // issued for it.
    for (Echessboard_data* b : removed)
      if (b->id != 0 && !d.ExecuteSql("DELETE FROM Echessboard WHERE ([id]=?)", {b->id})) return false;
    return true;
  });
  const int saved = saver.Run();
  if (!saved) {
    // Nothing was stored: new boards stay new, removed ones stay listed.
    for (auto& [b, id] : oldIds) b->id = id;
    for (Echessboard_data* b : removed) b->bDel = 0;
    return;
  }
  // Runs only after a successful save. Each board leaves the list before it is freed, so the list
  // does not keep a dangling pointer.
  for (Echessboard_data* b : removed) {
    record->Eboards.remove(b);
    delete b;
  }
}
