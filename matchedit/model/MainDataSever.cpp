// The manager's frame: per-user settings, the open sequence, switching the
// current group and round, and releasing everything.
#include "matchedit/MainDataSever.h"
#include "matchedit/syssettings.h"

#include "datastore/DateBise.h"
#include "datastore/Connection.h"
#include "datastore/WaitBound.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/secret.h"
#include "platform/strings.h"
#include "platform/ui.h"

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace {

constexpr const char* kSys = "SysParameter";

// How long one open or group switch waits in all for another program that
// holds the file, before it is named as in use.
constexpr std::chrono::milliseconds kLoadWait{6000};

// The shipped default lock password lives in the program folder's deployment
// settings, so an installation can change it without a new build.
std::string DefaultLockPassword() {
  return GetPrivateProfileString(kSys, "DefaultPassWd", "", pf::JoinPath(GetProgramDir(), "deploy.ini"));
}

// Runs a whole read again while another program holds the file, within one
// bound on the waiting; a read the organiser declined ends at once, and one
// that still fails is said in a message.
bool ReadRetried(bool& declined, const std::function<std::string(bool& busy)>& read) {
  ds::WaitBound bound(kLoadWait);
  std::string why;
  for (int attempt = 0;; ++attempt) {
    bool busy = false;
    why = read(busy);
    if (why.empty()) return true;
    if (declined) {
      declined = false;
      return false;
    }
    if (!busy || attempt >= 2 || bound.Spent()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ui::MessageBox(why);
  return false;
}


// Round records that name an entrant id the file never gave out belong to
// nobody: the next entrant added would be given that id and take them as
// rounds it played. They are dropped only when the organiser agrees (in the
// read's transaction); false when declined.
bool DropRecordsOfNobody(CDateBise& db, bool switching) {
  DbValue tables;
  if (!db.QueryValue("SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN "
                     "('Rival','achievement','sqlite_sequence')",
                     {}, tables))
    return true;
  DbValue rival;
  if (!db.QueryValue("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='Rival'", {}, rival) ||
      rival.AsInt64(0) == 0 || tables.AsInt64(0) < 2)
    return true;
  const bool sequence = tables.AsInt64(0) == 3;
  // The highest entrant id given out: a deleted entrant's id counts, since
  // the file gives it to nobody else.
  DbValue given, count;
  if (!db.QueryValue(sequence ? "SELECT max(COALESCE((SELECT max(id) FROM achievement),0),"
                                "COALESCE((SELECT seq FROM sqlite_sequence WHERE name='achievement'),0))"
                              : "SELECT COALESCE(max(id),0) FROM achievement",
                     {}, given) ||
      !db.QueryValue("SELECT count(*) FROM Rival WHERE playid>?", {given}, count) || count.AsInt64(0) == 0)
    return true;
  // The organiser knows entrants by start number, not by the file's own ids:
  // the question names the highest start number the file holds.
  DbValue highest;
  if (!db.QueryValue("SELECT COALESCE(max([number]),0) FROM achievement", {}, highest)) return true;
  if (ui::MessageBox(pf::Format(pf::LoadStr(switching ? 61143 : 61142).c_str(), count.AsInt(0), highest.AsInt(0)),
                     "", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  DbValue games;
  if (db.QueryValue("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='RivalScore'", {}, games) &&
      games.AsInt64(0) > 0)
    db.ExecuteSql("DELETE FROM RivalScore WHERE RivalId IN (SELECT id FROM Rival WHERE playid>?)", {given});
  db.ExecuteSql("DELETE FROM Rival WHERE playid>?", {given});
  return true;
}

}  // namespace

CMainDataSever::CMainDataSever() {
  BoutPam = BoutParameter{};
  BoutPam.move = 1;
  BoutPam.tcNull = 1;
  BoutPam.beginBout = 1;
}

CMainDataSever::~CMainDataSever() { Deldata(); }

std::string CMainDataSever::SettingsFile() { return pf::JoinPath(GetDocumentsDir(), "qorl.ini"); }

void CMainDataSever::initdat() {
  // One parse of the file for all keys; a missing or unreadable file gives
  // every default.
  // What a save of the settings killed part way left beside the file goes.
  pf::RemoveSaveLeftovers(SettingsFile());
  pf::ProfileFile ini;
  ini.Load(SettingsFile());
  auto flag = [&](const char* key, int def) { return ini.GetInt(kSys, key, def) != 0 ? 1 : 0; };

  MoustTwo = MoustTwoStored = ini.GetInt(kSys, "MoustTwo", 0);
  // Only the stored form (a salted digest) is kept; a value of an earlier
  // version and the installation's initial password are turned into it once
  // and the digest written back, so later starts only read it (deriving it
  // costs tens of milliseconds by design). A file that takes no write just
  // means the next start derives it again.
  const std::string storedPassWd = ini.Get(kSys, "PassWd", "");
  PassWd = LockPasswordStoredForm(ini.HasKey(kSys, "PassWd") ? storedPassWd : DefaultLockPassword());
  if (!PassWd.empty() && PassWd != storedPassWd)
    WritePrivateProfileString(kSys, "PassWd", PassWd, SettingsFile());
  Lock = flag("Lock", 0);
  EditScore = flag("EditScore", 1);
  EditSeat = flag("EditSeat", 1);
  WebPasswd = pf::ReadSecretSetting(ini.Get(kSys, "WebPasswd", ""));
  WebLoginName = ini.Get(kSys, "WebLoginName", "", 50);
  HotKey = ResultsInputHotKey{};
  ReadResultHotKeys(ini, HotKey);
  ResultShow = ini.GetInt(kSys, "ResultShow", 0);
  NumberShow = ini.GetInt(kSys, "NumberShow", 0);
  ReportSavePath = ini.Get(kSys, "ReportSavePath", GetDocumentsDir());

  LoadLevel();
  LoadRating();
}

bool CMainDataSever::SaveSysSettings() {
  SysSettingsValues v{PassWd, EditScore, EditSeat, ResultShow, NumberShow, ReportSavePath, HotKey};
  return WriteSysSettings(SettingsFile(), -1, v);
}

bool CMainDataSever::SetLock(int on) {
  Lock = on ? 1 : 0;
  return WritePrivateProfileString(kSys, "Lock", Lock ? "1" : "0", SettingsFile());
}

bool CMainDataSever::SetDateBise(CDateBise* db) {
  pDateBise = db;
  CurGroupID = 0;
  DiskSides = 2;
  if (!db || db->FileName.empty()) return true;

  // Another program writing the file can keep a read from it busy for longer
  // than a statement waits; the whole open is then tried again a few times,
  // within one bound on the waiting.
  return ReadRetried(openDeclined_, [&](bool& busy) { return LoadWhole(db, busy); });
}

std::string CMainDataSever::LoadWhole(CDateBise* db, bool& busy) {
  busy = false;
  const std::string& path = db->FilePath.empty() ? db->FileName : db->FilePath;
  DbConnection* conn = db->pConn.get();
  if (!conn || !conn->IsOpen()) {
    DropLoaded();
    return pf::Format(pf::LoadStr(70405).c_str(), path.c_str(), "");  // no connection: nothing to add
  }
  // One transaction holds the open: its reads are all of one state (no other
  // program commits between them), and what the open writes (upgrades, the
  // current round's missing records) is kept only when every read
  // succeeded. It takes the write lock only if it writes: an open that only
  // reads never waits for another program's writes. Failures are collected,
  // not shown one by one.
  db->SetQuiet(true);
  conn->StartFailureLog();
  bool ok = db->BeginReadTrans() != 0;
  if (ok) {
    opening_ = true;
    openDeclined_ = !DropRecordsOfNobody(*db, false);
    if (!openDeclined_) {
      DelePlayrs();
      LoadGroup();
    }
    ok = !openDeclined_ && conn->FailuresLogged() == 0;
    if (ok) LoadSysParameter();
    ok = ok && conn->FailuresLogged() == 0;
    if (ok && pSysParameter) LoadChessEboard(&pSysParameter->Eboards);
    if (ok && pSysParameter) LoadRatingMimValue();
    if (ok) LoadDpForm();
    if (ok && pSysParameter) RatingScore_KSection();
    ok = ok && conn->FailuresLogged() == 0;
    if (ok && pSysParameter && pSysParameter->pCurGroup) {
      fGroup* g = pSysParameter->pCurGroup;
      SetPlayReseat(g->id, static_cast<unsigned char>(g->doneBout + 1));
    } else if (ok) {
      // No current group: the grade rows of the previous file's group must
      // not stay on show for this one.
      DeleGrade(&GradeHead, &GradeTail);
    }
    opening_ = false;
    ok = ok && conn->FailuresLogged() == 0 && !openDeclined_;
    if (ok) ok = db->CommitTrans() != 0 && conn->FailuresLogged() == 0;
    if (!ok && db->InTransaction()) db->RollbackTrans();
  }
  db->SetQuiet(false);
  if (ok) return {};
  if (openDeclined_) {
    DropLoaded();
    return "declined";
  }

  const std::string reason = FailureReason(*conn, busy);
  DropLoaded();
  if (busy) return pf::Format(pf::LoadStr(70402).c_str(), path.c_str());
  return pf::Format(pf::LoadStr(70405).c_str(), path.c_str(), reason.empty() ? "" : ("\n" + reason).c_str());
}

std::string CMainDataSever::FailureReason(const DbConnection& conn, bool& busy) {
  std::string reason;
  for (const DbError& e : conn.FailureLog()) {
    const int code = e.native & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) busy = true;
    if (reason.empty()) reason = e.description;
  }
  return reason;
}

void CMainDataSever::DropLoaded() {
  opening_ = false;
  DelePlayrs();
  DeleGroup();
  DeleGrade(&GradeHead, &GradeTail);
  ClearPartner();
  ClearCommission();
  DeleSysParameter();
  DeleDpForm();
  DelePkScoreGrade();
  DeleRatingMimValue();
  DeleRatingScore_KSection();
  CurGroupID = 0;
  CurBout = 0;
  PlayerOutSum = TroopOutSum = PlayerInSum = TroopInSum = 0;
}

void CMainDataSever::SetPlayReseat(int groupId, unsigned char round) {
  // The open reads its group inside its own transaction; the same group
  // again only changes the round.
  if (opening_ || groupId == CurGroupID) {
    SwitchGroup(groupId, round);
    return;
  }
  ChangeGroup(groupId, round, false);
}

bool CMainDataSever::SwitchToGroup(fGroup* g) {
  if (!g || !pSysParameter) return false;
  if (g->id == CurGroupID && pSysParameter->pCurGroup == g && pSysParameter->Group == g->id) {
    SwitchGroup(g->id, static_cast<unsigned char>(g->doneBout + 1));
    return true;
  }
  return ChangeGroup(g->id, static_cast<unsigned char>(g->doneBout + 1), true);
}

namespace {

// What a loaded group keeps in the manager, taken aside while another group
// is read, and put back when that read is refused.
struct LoadedGroup {
  player *playerHead = nullptr, *playerTail = nullptr, *troopHead = nullptr, *troopTail = nullptr;
  unsigned short playerSum = 0, troopSum = 0;
  short playerOut = 0, troopOut = 0, playerIn = 0, troopIn = 0;
  stuctGrade *gradeHead = nullptr, *gradeTail = nullptr;
  stuctPk_Score *standard = nullptr, *toopScore = nullptr;
  float forfeitToop = 0, forfeit = 0, byeToop = 0, bye = 0;
  int forfeitJs = 0, byeJs = 0;
  int groupId = 0;
  unsigned char round = 0;

  // Moves the manager's state into this record (or back): one swap each.
  void Swap(CMainDataSever& m) {
    std::swap(playerHead, m.PlayerHead);
    std::swap(playerTail, m.PlayerTail);
    std::swap(troopHead, m.TroopHead);
    std::swap(troopTail, m.TroopTail);
    std::swap(playerSum, m.PlayerSum);
    std::swap(troopSum, m.TroopSum);
    std::swap(playerOut, m.PlayerOutSum);
    std::swap(troopOut, m.TroopOutSum);
    std::swap(playerIn, m.PlayerInSum);
    std::swap(troopIn, m.TroopInSum);
    std::swap(gradeHead, m.GradeHead);
    std::swap(gradeTail, m.GradeTail);
    std::swap(standard, m.PkScoreGrade.StandardHead);
    std::swap(toopScore, m.PkScoreGrade.ToopScoreHead);
    std::swap(forfeitToop, m.PkScoreGrade.ForfeitToopScore);
    std::swap(forfeit, m.PkScoreGrade.ForfeitScore);
    std::swap(forfeitJs, m.PkScoreGrade.ForfeitJs);
    std::swap(byeToop, m.PkScoreGrade.ByeToopScore);
    std::swap(bye, m.PkScoreGrade.ByeScore);
    std::swap(byeJs, m.PkScoreGrade.ByeJs);
    std::swap(groupId, m.CurGroupID);
    std::swap(round, m.CurBout);
  }
};

fGroup* FindGroup(fGroup* head, int id) {
  for (fGroup* g = head; g; g = g->next)
    if (g->id == id) return g;
  return nullptr;
}

}  // namespace

bool CMainDataSever::ChangeGroup(int groupId, unsigned char round, bool nameIt) {
  // Waits on another program are bounded as the open bounds them.
  return ReadRetried(openDeclined_, [&](bool& busy) { return SwitchWhole(groupId, round, nameIt, busy); });
}

std::string CMainDataSever::SwitchWhole(int groupId, unsigned char round, bool nameIt, bool& busy) {
  busy = false;
  SysParameter* sys = pSysParameter;
  fGroup* target = FindGroup(GroupHead, groupId);
  // The group that stays current when this one is refused.
  fGroup* previous = FindGroup(GroupHead, CurGroupID);
  const std::string name = target ? target->name : pf::Format("%d", groupId);
  const std::string path = pDateBise ? (pDateBise->FilePath.empty() ? pDateBise->FileName : pDateBise->FilePath)
                                     : std::string();
  fGroup* const curBefore = sys ? sys->pCurGroup : nullptr;
  const int recordGroup = sys ? sys->Group : 0;
  auto stay = [&] {
    if (!sys) return;
    sys->pCurGroup = previous ? previous : curBefore;
    sys->Group = previous ? previous->id : recordGroup;
  };
  DbConnection* conn = pDateBise && pDateBise->pConn ? pDateBise->pConn.get() : nullptr;
  if (!conn || !conn->IsOpen() || !target) {
    stay();
    return pf::Format(pf::LoadStr(70461).c_str(), name.c_str(), "");
  }
  const short toopType = target->ToopType;
  const BYTE datFormat = target->datFormat;

  LoadedGroup kept;
  kept.Swap(*this);
  // The team-match standard's values stay as they are for a group that
  // loads no standard of its own; only its rows are taken aside.
  PkScoreGrade.ForfeitToopScore = kept.forfeitToop;
  PkScoreGrade.ForfeitScore = kept.forfeit;
  PkScoreGrade.ForfeitJs = kept.forfeitJs;
  PkScoreGrade.ByeToopScore = kept.byeToop;
  PkScoreGrade.ByeScore = kept.bye;
  PkScoreGrade.ByeJs = kept.byeJs;
  pDateBise->SetQuiet(true);
  conn->StartFailureLog();
  bool ok = pDateBise->BeginTrans() != 0;
  std::string refused;
  if (ok) {
    if (sys) {
      sys->pCurGroup = target;
      if (nameIt) sys->Group = groupId;
    }
    // The checks the open made of this group, on what the file holds now.
    openDeclined_ = !DropRecordsOfNobody(*pDateBise, true);
    if (!openDeclined_) refused = VetGroups(*pDateBise, groupId);
    ok = !openDeclined_ && refused.empty() && conn->FailuresLogged() == 0;
    if (ok) {
      opening_ = switching_ = true;
      openDeclined_ = false;
      SwitchGroup(groupId, round);
      opening_ = switching_ = false;
    }
    ok = ok && conn->FailuresLogged() == 0 && !openDeclined_;
    // The record names the group last: a transaction that has written
    // nothing yet lets the group's rows be read in parallel.
    if (ok && sys && nameIt)
      ok = pDateBise->ExecuteSql("update SysParameter set  [Group]=? ", {DbValue(static_cast<long long>(groupId))}) !=
               0 &&
           conn->FailuresLogged() == 0;
    if (ok) ok = pDateBise->CommitTrans() != 0 && conn->FailuresLogged() == 0;
    if (!ok && pDateBise->InTransaction()) pDateBise->RollbackTrans();
  }
  pDateBise->SetQuiet(false);
  if (ok) {
    // The previous group's records go only now.
    LoadedGroup gone;
    gone.Swap(*this);
    kept.Swap(*this);
    DelePlayrs();
    DeleGrade(&GradeHead, &GradeTail);
    PkScoreGrade.FreeRows();
    gone.Swap(*this);
    return {};
  }
  // Nothing of the group read in part stays: the previous one is current
  // again, in memory as in the file.
  DelePlayrs();
  DeleGrade(&GradeHead, &GradeTail);
  PkScoreGrade.FreeRows();
  kept.Swap(*this);
  target->ToopType = toopType;
  target->datFormat = datFormat;
  stay();
  if (openDeclined_) return "declined";
  // A read that failed is named as such; a check that read everything and
  // refused the group gives its own reason.
  const std::string reason = FailureReason(*conn, busy);
  if (busy) return pf::Format(pf::LoadStr(70462).c_str(), path.c_str(), name.c_str());
  if (conn->FailuresLogged() == 0 && !refused.empty())
    return pf::Format(pf::LoadStr(70463).c_str(), name.c_str(), refused.c_str());
  return pf::Format(pf::LoadStr(70461).c_str(), name.c_str(), reason.empty() ? "" : ("\n" + reason).c_str());
}

void CMainDataSever::SwitchGroup(int groupId, unsigned char round) {
  if (groupId != CurGroupID) {
    CurGroupID = groupId;
    CurBout = 0;
    // Entrants whose rows or rounds could not be read are not set up: that
    // would store a round sat out over each result the read missed.
    if (!LoadPlayrs()) {
      LoadGrade(&GradeHead, &GradeTail, CurGroupID);
      return;
    }
    fGroup* g = pSysParameter ? pSysParameter->pCurGroup : nullptr;
    if (g && g->BpType == 5 && g->ToopType == 0) {
      // A team match always keeps team records: the group becomes a
      // fixed-board team group the first time it is made current.
      g->ToopType = 1;
      ProgressCtrl.SetRange(0, TroopSum);
      ProgressCtrl.SetStep(1);
      ProgressCtrl.SetPos(0);
      ProgressCtrl.ShowWindow(true);
      // One transaction for the conversion: one write to disk, not one per
      // team. Each team's own save still stands or falls alone.
      std::optional<CDbTransaction> tx;
      if (pDateBise) tx.emplace(*pDateBise);
      for (player* p = TroopHead; p; p = p->next) {
        SavePlay(p, 1);
        ProgressCtrl.StepIt();
      }
      if (pDateBise) {
        pDateBise->ExecuteSql("UPDATE [Group] SET [ToopType]=? WHERE(id=?)", {static_cast<int>(g->ToopType), g->id});
        tx->Commit();
      }
      ProgressCtrl.ShowWindow(false);
    }
    if (g && (g->ToopType == 2 || g->ToopType == 3)) LoadPkScoreGrade(g->Match.pkScore);
    LoadGrade(&GradeHead, &GradeTail, CurGroupID);
  }
  if (round != 0) SetStirplayer(round, false);
}

void CMainDataSever::Deldata() {
  DelePlayrs();
  DeleGroup();
  DeleGrade(&GradeHead, &GradeTail);
  ClearPartner();
  ClearCommission();
  DeleSysParameter();
  DeleLevel();
  DeleRating();
  DeleDpForm();
  DelePkScoreGrade();
  if (MoustTwo != MoustTwoStored &&
      WritePrivateProfileString(kSys, "MoustTwo", pf::Format("%d", MoustTwo), SettingsFile()))
    MoustTwoStored = MoustTwo;
}
