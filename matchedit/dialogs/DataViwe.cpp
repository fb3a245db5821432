// The data-editing facade.
#include "matchedit/DataViwe.h"

#include <QApplication>
#include <QUrl>

#include "ArtificalBp.h"
#include "InputScoreDlg.h"
#include "NameDc.h"
#include "NameList.h"
#include "PkInpuScore.h"
#include "PlayEdit.h"
#include "SeleGroup.h"
#include "SysParamDlgs.h"
#include "TroopDlgs.h"
#include "matchedit/EditHooks.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/syssettings.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/ui.h"

// GradePage.cpp
int RunGradeSheet(stuctGrade** head, stuctGrade** tail, CDateBise* db, fGroup* group,
                  rating_ini* ratings, int category, const std::vector<std::string>* sets,
                  CListEx<rating_min*>* mins, QWidget* parent);

namespace {
// Dialogs open over the window in use; with no active window this is null and they open without a
// parent.
QWidget* Parent() { return QApplication::activeWindow(); }
}  // namespace

int DataViwe::ShowPlayEdit(player* p, player* troopHead, player* playerHead, structLevel* levelHead,
                           rating_ini* ratingHead, int eventType, int ratingLock, short toopType,
                           short bpType, int unitEditable, int unitTypedFreely, int numberEditable) {
  if (!p) return 0;
  // A player with a negative id starts from 0 in Auxiliary, and this stays even if the dialog is
  // cancelled, as it is written before the dialog opens.
  if (p->id < 0) p->Auxiliary = 0.0f;
  CPlayEdit dlg(ratingHead, GetRatingCategory(eventType), ratingLock, Parent());
  return dlg.Run(troopHead, p, playerHead, levelHead, toopType, bpType, unitEditable,
                 unitTypedFreely, numberEditable) == IDOK
             ? 1
             : 0;
}

int DataViwe::ShowSeleRevocationList(player* head, short option, unsigned char mode) {
  CNameList dlg(static_cast<char>(mode), Parent());
  return dlg.Run(head, option);
}

int DataViwe::ShowTroopSele(player* head, short option) {
  CTroopSele dlg(head, option, Parent());
  return dlg.exec() == QDialog::Accepted ? 1 : 0;
}

int DataViwe::ShowGroupSele(fGroup* groupHead, CDateBise* db, int option) {
  CSeleGroup dlg(groupHead, db, option, Parent());
  return dlg.exec() == QDialog::Accepted ? 1 : 0;
}

int DataViwe::ShowInputScre(disk* table, player* teamHead, fGroup* group) {
  if (!table) return 0;  // nothing to enter, nothing written
  CInputScoreDlg dlg(table, teamHead, group, Parent());
  // The dialog is executed only if it could fill itself; false counts as a cancel.
  if (!dlg.OnInitDialog()) return 0;
  return dlg.exec() == QDialog::Accepted ? 1 : 0;
}

// Edits copies of the settings and hands them back only after the file was written, so a failed
// write leaves the caller's values as they were. A cancel and a failed write both return 0.
int DataViwe::SetSysParameter(std::string& passWd, int& editScore, int& editSeat, int& resultShow,
                              int& numberShow, std::string& reportSavePath,
                              ResultsInputHotKey& hotKeys) {
  const std::string file = CMainDataSever::SettingsFile();
  CSetSysParameter dlg(Parent());
  dlg.PassWd = passWd;
  dlg.EditScore = editScore;
  dlg.EditSeat = editSeat;
  dlg.ResultShow = resultShow;
  dlg.NumberShow = numberShow;
  dlg.ReportSavePath = reportSavePath;
  dlg.HotKey = hotKeys;
  // This switch is not among the caller's parameters: it is read from the file, on by default, and
  // any nonzero value becomes 1.
  dlg.PairBoardUpdta = GetPrivateProfileInt("SysParameter", "PairBoardUpdta", 1, file) != 0 ? 1 : 0;
  if (dlg.exec() != QDialog::Accepted) return 0;

  // The password is turned into its stored form once, here, so the file and the caller receive the
  // same text. The values are given by position and must follow the field order of
  // SysSettingsValues.
  SysSettingsValues v{LockPasswordStoredForm(dlg.PassWd), dlg.EditScore, dlg.EditSeat,
                      dlg.ResultShow, dlg.NumberShow, dlg.ReportSavePath, dlg.HotKey};
  std::string err;
  bool written = false;
  // An empty stored form means the digest could not be made, and then nothing is written.
  if (v.PassWd.empty()) err = "no random salt for the password digest";
  else written = WriteSysSettings(file, dlg.PairBoardUpdta, v, &err);
  if (!written) {
    // The settings in use stay as they were, like the file.
    ui::MessageBox(pf::Format(pf::LoadStr(64404).c_str(), file.c_str(), err.c_str()), "",
                   MB_OK | MB_ICONERROR);
    return 0;
  }
  passWd = v.PassWd;
  editScore = v.EditScore;
  editSeat = v.EditSeat;
  resultShow = v.ResultShow;
  numberShow = v.NumberShow;
  reportSavePath = v.ReportSavePath;
  hotKeys = v.HotKey;
  return 1;
}

// Cancelling and a wrong password both return 0, but only the wrong one brings a message.
int DataViwe::ShowUpPassWd(std::string storedPassWd) {
  CUpPassWd dlg(Parent());
  if (dlg.exec() != QDialog::Accepted) return 0;
  if (LockPasswordMatches(dlg.PassWd, storedPassWd)) return 1;
  ui::MessageBox(pf::LoadStr(83), "", MB_OK | MB_ICONWARNING);
  return 0;
}

int DataViwe::ShowRoopEdit(player* team, short bpType, int numberEditable, int& orderChanged) {
  if (!team) return 0;
  CEditTroop dlg(team, bpType, numberEditable, Parent());
  dlg.Number = static_cast<unsigned int>(team->number);
  dlg.Name = team->name;
  dlg.Troop = team->troop;
  dlg.Auxiliary = team->Auxiliary;
  dlg.Sumwarning = team->sumwarning;
  dlg.bSeeds = team->bSeeds;
  // Two flags share one choice: bCompos gives 1, CompH alone 2, neither 0. If both were set, an OK
  // with the choice unchanged leaves just bCompos.
  dlg.Ranking = team->bCompos ? 1 : team->CompH ? 2 : 0;
  if (dlg.exec() != QDialog::Accepted) return 0;
  team->number = static_cast<int>(dlg.Number);
  team->name = dlg.Name;
  team->troop = dlg.Troop;
  team->Auxiliary = dlg.Auxiliary;
  team->sumwarning = dlg.Sumwarning;
  team->bSeeds = dlg.bSeeds;
  team->bCompos = dlg.Ranking == 1 ? 1 : 0;
  team->CompH = dlg.Ranking == 2;
  // Written on OK alone, so the caller must give orderChanged a value beforehand.
  orderChanged = dlg.OrderChanged;
  return 1;
}

// Returns 1 for OK, 2 when the dialog was left without OK yet its values differ from the team's,
// and 0 when it was left with nothing changed. In the case of 2 the values are still taken over.
int DataViwe::ShowRoopPlayerEdit(player* team) {
  if (!team) return 0;
  CEditRoopPlayDlg dlg(team, Parent());
  dlg.Sumwarning = team->sumwarning;
  dlg.Auxiliary = team->Auxiliary;
  const bool ok = dlg.exec() == QDialog::Accepted;
  const bool changed = dlg.Sumwarning != team->sumwarning || dlg.Auxiliary != team->Auxiliary;
  if (!ok && !changed) return 0;
  team->sumwarning = dlg.Sumwarning;
  team->Auxiliary = dlg.Auxiliary;
  return ok ? 1 : 2;
}

int DataViwe::ShowNameDc(int groupId, int playerCount, fGroup* groupHead, CDateBise* db,
                         unsigned char balanced) {
  // The flag chooses between two dialogs that are driven alike, each given the count before it is
  // executed.
  if (balanced) {
    CNameFp dlg(groupHead, groupId, db, Parent());
    dlg.SetAssignable(playerCount);
    dlg.exec();
  } else {
    CNameDc dlg(groupHead, groupId, db, Parent());
    dlg.SetAssignable(playerCount);
    dlg.exec();
  }
  return 0;  // callers refresh whatever the dialog did
}
int DataViwe::ShowPkInpuScore(unsigned char bXhIco, disk* table, stuctPk_ScoreGrade* grade) {
  // Without a table the dialog ends cancelled and writes nothing.
  CPkInpuScoreDlg dlg(bXhIco, table, grade, Parent());
  if (!dlg.OnInitDialog()) return 0;
  return dlg.exec() == QDialog::Accepted ? 1 : 0;
}
int DataViwe::ShowArtificalBp(fGroup* group, player* head) {
  CArtificalBpDLG dlg(group, head, Parent());
  return dlg.exec() == QDialog::Accepted ? 1 : 0;
}
int DataViwe::ShowGrade(stuctGrade** head, stuctGrade** tail, CDateBise* db, fGroup* group,
                        rating_ini* ratingHead, int eventType, std::vector<std::string>* sets,
                        CListEx<rating_min*>* mins) {
  // Without a group and its file there is nothing the page could apply.
  if (!head || !tail || !db || !group) return 1;
  // The page works by rating category, so the event type is converted first; the page's own return
  // value is passed on.
  return RunGradeSheet(head, tail, db, group, ratingHead, GetRatingCategory(eventType), sets, mins,
                       Parent());
}

// Types a text into the document the startWordDocument hook supplies and adds a picture if
// deploy.ini names an address. A missing hook, document or address ends the method quietly,
// keeping what was typed so far.
void DataViwe::ShowOrCode() {
  auto& start = EditHooks().startWordDocument;
  if (!start) return;
  std::unique_ptr<IWordDocument> doc = start();
  if (!doc) return;  // the word processor could not be started
  doc->SetFont("宋体", 15.0f);
  doc->FormatParagraph();
  doc->TypeText(pf::LoadStr(64492));
  doc->TypeParagraph();
  // The QR-image service is the installation's choice; without one no
  // picture goes in.
  const std::string deploy = pf::JoinPath(GetProgramDir(), "deploy.ini");
  std::string address = GetPrivateProfileString("QrCode", "ImageAddress", "", deploy);
  const std::string ticket = GetPrivateProfileString("QrCode", "Ticket", "", deploy);
  if (address.empty()) return;
  if (!ticket.empty()) {
    // An address that already has a query, such as one ending in "?size=5", continues with "&";
    // otherwise "?" starts one. Encoding keeps a ticket like "a&b" in one piece, as "a%26b".
    address += address.find('?') == std::string::npos ? "?" : "&";
    address += "ticket=" + QUrl::toPercentEncoding(QString::fromStdString(ticket)).toStdString();
  }
  doc->InsertPicture(address);
}
