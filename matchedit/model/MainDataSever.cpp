// The manager's frame: per-user settings, the open sequence, switching the
// current group and round, and releasing everything.
#include "matchedit/MainDataSever.h"
#include "matchedit/syssettings.h"

#include "datastore/DateBise.h"
#include "datastore/Connection.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/secret.h"
#include "platform/strings.h"

#include <sqlite3.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

constexpr const char* kSys = "SysParameter";

// The shipped default lock password lives in the program folder's deployment
// settings, so an installation can change it without a new build.
std::string DefaultLockPassword() {
  return GetPrivateProfileString(kSys, "DefaultPassWd", "", pf::JoinPath(GetProgramDir(), "deploy.ini"));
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
  pf::ProfileFile ini;
  ini.Load(SettingsFile());
  auto flag = [&](const char* key, int def) { return ini.GetInt(kSys, key, def) != 0 ? 1 : 0; };

  MoustTwo = ini.GetInt(kSys, "MoustTwo", 0);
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
  // than a statement waits; the whole open is then tried again a few times.
  std::string why;
  for (int attempt = 0;; ++attempt) {
    bool busy = false;
    why = LoadWhole(db, busy);
    if (why.empty()) return true;
    if (openDeclined_) {
      openDeclined_ = false;
      return false;
    }
    if (!busy || attempt >= 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ui::MessageBox(why);
  return false;
}

std::string CMainDataSever::LoadWhole(CDateBise* db, bool& busy) {
  busy = false;
  const std::string& path = db->FilePath.empty() ? db->FileName : db->FilePath;
  DbConnection* conn = db->pConn.get();
  if (!conn || !conn->IsOpen()) {
    DropLoaded();
    return pf::Format(pf::LoadStr(70405).c_str(), path.c_str(), "");  // no connection: nothing to add
  }
  // One transaction holds the open: no other program commits between its
  // reads, so they are all of one state, and what the open writes (upgrades,
  // the current round's missing records) is kept only when every read
  // succeeded. Failures are collected, not shown one by one.
  db->SetQuiet(true);
  conn->StartFailureLog();
  bool ok = db->BeginTrans() != 0;
  if (ok) {
    opening_ = true;
    openDeclined_ = false;
    DelePlayrs();
    LoadGroup();
    ok = conn->FailuresLogged() == 0;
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

  std::string reason;
  for (const DbError& e : conn->FailureLog()) {
    const int code = e.native & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) busy = true;
    if (reason.empty()) reason = e.description;
  }
  DropLoaded();
  if (busy) return pf::Format(pf::LoadStr(70402).c_str(), path.c_str());
  return pf::Format(pf::LoadStr(70405).c_str(), path.c_str(), reason.empty() ? "" : ("\n" + reason).c_str());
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
  // Another group is read as the open reads: under the write lock of one
  // transaction, so its rows and rounds are of one state (and read in
  // parallel in WAL mode too), and what setting it up writes is kept only
  // when every read succeeded. When the lock cannot be had, it is read as
  // before, each statement on its own.
  DbConnection* conn = nullptr;
  if (!opening_ && groupId != CurGroupID && pDateBise && pDateBise->pConn && pDateBise->pConn->IsOpen() &&
      pDateBise->pConn->TransactionDepth() == 0)
    conn = pDateBise->pConn.get();
  const bool held = conn && conn->Begin();
  if (held) conn->StartFailureLog();
  SwitchGroup(groupId, round);
  if (!held) return;
  if (conn->FailuresLogged() == 0 && conn->Commit()) return;
  // Nothing of a group read in part is kept, in the file or in memory.
  conn->Rollback();
  DelePlayrs();
  PlayerOutSum = TroopOutSum = 0;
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
  WritePrivateProfileString(kSys, "MoustTwo", pf::Format("%d", MoustTwo), SettingsFile());
}
