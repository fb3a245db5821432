// The commands of the bars that open the data manager's and the data-editing
// dialogs: the per-user settings, the password that ends the data lock, the
// programme booklet, the roster's two distributions to other groups, the
// grade bands, the rule-set manager and the round schedule.
#include "edit_actions.h"

#include "commands.h"
#include "eventsetup/GoupDialog.h"
#include "eventsetup/OptionDialogs.h"
#include "eventsetup/PageHosts.h"
#include "eventsetup/SysSet.h"
#include "matchedit/DataViwe.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/records.h"
#include "sele_arrang_dlg.h"

void RegisterDataEditingActions() {
  RegisterUnlockCheck([](const std::string& passWdDigest) { return DataViwe().ShowUpPassWd(passWdDigest) == 1; });
  RegisterCommandAction(ID_SYS_SETTINGS, [](CommandContext& c) {
    if (!c.dm) return CommandResult{};
    CMainDataSever& d = *c.dm;
    const int ok = DataViwe().SetSysParameter(d.PassWd, d.EditScore, d.EditSeat, d.ResultShow, d.NumberShow,
                                              d.ReportSavePath, d.HotKey);
    return CommandResult{ok == 1};
  });
  // The roster's "自定义分配" (32846) and "均衡分配" (32847): the current
  // group's players copied or dealt to groups that have not started. The
  // dialog says nothing back; the roster refreshes whatever happened.
  for (const int id : {32846, 32847}) {
    RegisterCommandAction(id, [id](CommandContext& c) {
      if (!c.dm || !c.dm->pSysParameter || !c.dm->pSysParameter->pCurGroup) return CommandResult{};
      CMainDataSever& d = *c.dm;
      DataViwe().ShowNameDc(d.pSysParameter->pCurGroup->id, d.PlayerSum, d.GroupHead, d.pDateBise,
                            id == 32847 ? 1 : 0);
      return CommandResult{true};
    });
  }
  // The settings pages' option buttons open the real option dialogs.
  es::SetDefaultPageDialogs(&es::StandardPageDialogs());
  // The pairing-scheme dialog's "高级选项": the pairing options dialog for
  // the paired round.
  SetArrangeVipHook([](int pairedRound, ArrangeVipValues& v, QWidget* parent) {
    es::ArrangeOptions o;
    o.bTowXh = v.bTowXh;
    o.bNullDn = v.bNullDn != 0;
    o.bOnly = v.bOnly != 0;
    o.bArrangeLj = v.bArrangeLj != 0;
    o.bArrangeLy = v.bArrangeLy;
    o.xhBalance = v.xhBalance != 0;
    o.TowOrder = v.TowOrder;
    o.bTowHighXh = v.bTowHighXh;
    o.bWaiverCp = v.bWaiverCp;
    o.bUpXhys = v.bUpXhys;
    o.HighCHRound = v.HighCHRound;
    if (es::RunArrangeVip(static_cast<unsigned char>(pairedRound), o, parent) != 1) return false;
    v.bTowXh = o.bTowXh;
    v.bNullDn = o.bNullDn ? 1 : 0;
    v.bOnly = o.bOnly ? 1 : 0;
    v.bArrangeLj = o.bArrangeLj ? 1 : 0;
    v.bArrangeLy = o.bArrangeLy;
    v.xhBalance = o.xhBalance ? 1 : 0;
    v.TowOrder = o.TowOrder;
    v.bTowHighXh = o.bTowHighXh;
    v.bWaiverCp = o.bWaiverCp;
    v.bUpXhys = o.bUpXhys;
    v.HighCHRound = o.HighCHRound;
    return true;
  });
  // "编辑组别信息" and "重新计算成绩" on the current group. The group
  // command's flag asks for the played rounds to be rescored; the
  // recalculation's flag is its "every round" box.
  es::RegisterGroupDialogs();
  RegisterCommandAction(ID_EDIT_GROUP, [](CommandContext& c) {
    fGroup* g = c.dm && c.dm->pSysParameter ? c.dm->pSysParameter->pCurGroup : nullptr;
    if (!g) return CommandResult{};
    int rescore = 0;
    const bool ok = CSysSet().SetGoup(g, c.dm, rescore, c.dm->pSysParameter) == 1;
    return CommandResult{ok, ok && rescore != 0};
  });
  RegisterCommandAction(ID_RECALC, [](CommandContext& c) {
    fGroup* g = c.dm && c.dm->pSysParameter ? c.dm->pSysParameter->pCurGroup : nullptr;
    if (!g || !c.dm->pDateBise) return CommandResult{};
    int all = 0;
    const bool ok = CSysSet().SetResults(g, c.dm->pDateBise, all) == 1;
    return CommandResult{ok, ok && all != 0};
  });
  // "名次转换等级位设置": the grade bands of the current group, with the
  // category texts of its kind and the competition's rating minimums.
  RegisterCommandAction(ID_GRADE, [](CommandContext& c) {
    fGroup* g = c.dm && c.dm->pSysParameter ? c.dm->pSysParameter->pCurGroup : nullptr;
    if (!g) return CommandResult{};
    CMainDataSever& d = *c.dm;
    std::vector<std::string> categories;
    d.GetIFbjbStr(categories, g);
    const int r = DataViwe().ShowGrade(&d.GradeHead, &d.GradeTail, d.pDateBise, g, d.RatingHead,
                                       g->Match.eventType, &categories, &d.pSysParameter->RatingMins);
    return CommandResult{r == 2};
  });
  // The rule-set manager and the current group's round schedule.
  RegisterCommandAction(ID_RULE_SETS, [](CommandContext& c) {
    CSysSet().SetRankingScheme(c.dm);
    return CommandResult{true};
  });
  RegisterCommandAction(ID_SCHEDULE, [](CommandContext& c) {
    fGroup* g = c.dm && c.dm->pSysParameter ? c.dm->pSysParameter->pCurGroup : nullptr;
    if (!g) return CommandResult{};
    return CommandResult{CSysSet().SetContesttime(g, c.dm, false) == 1};
  });
  // "编辑赛事信息": the outline bar reloads the team rosters before and saves
  // them after a confirmed save.
  RegisterCommandAction(ID_EDIT_COMPETE, [](CommandContext& c) {
    if (!c.dm || !c.dm->pSysParameter) return CommandResult{};
    CMainDataSever& d = *c.dm;
    return CommandResult{CSysSet().SetCompete(d.pSysParameter, d.GroupHead, d.pDateBise) == 1};
  });
  RegisterCommandAction(ID_PROGRAMME, [](CommandContext& c) {
    if (!c.dm) return CommandResult{};
    c.dm->ShowOfficialProgram();
    return CommandResult{true};
  });
}
