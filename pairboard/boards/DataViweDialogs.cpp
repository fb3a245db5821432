// The board's dialogs: none in the base, and those the data-editing library
// provides.
#include <QDialog>

#include "eventsetup/RefereeSync.h"
#include "eventsetup/SysSet.h"
#include "matchedit/DataViwe.h"
#include "matchedit/ResultDialogs.h"
#include "pairboard/BoardDialogs.h"
#include "platform/modal.h"

CBoardDialogs::~CBoardDialogs() = default;
// The base offers no dialog, so callers can ask here before they show one.
bool CBoardDialogs::Has(Dialog) const { return false; }
// Like the other base versions, this returns 0 at once and leaves its arguments untouched. With
// the Windows values of IDOK (1) and IDCANCEL (2), 0 is neither of them.
int CBoardDialogs::ShowPlayEdit(player*, player*, player*, structLevel*, rating_ini*, int, int, short, short, int,
                                int, bool) {
  return 0;
}
int CBoardDialogs::ShowRoopPlayerEdit(player*) { return 0; }
int CBoardDialogs::ShowInputScre(disk*, player*, fGroup*) { return 0; }
int CBoardDialogs::ShowPkInpuScore(unsigned char, disk*, stuctPk_ScoreGrade*) { return 0; }
int CBoardDialogs::RootDiskResults(player*, player*, fGroup*, ResultsInputHotKey*, CMainDataSever*, QWidget*) {
  return 0;
}
int CBoardDialogs::PkRepeatSults(disk*, CMainDataSever*, QWidget*) { return 0; }
int CBoardDialogs::RefreeMess(fGroup*, RefereeArrange*, player*, player*, QWidget*, const std::string&,
                              const std::string&) {
  return 0;
}
int CBoardDialogs::SetChessColock(disk*, CListEx<RefereeArrange*>*, CMainDataSever*) { return 0; }

// Names the eight dialogs this class overrides. The list is kept by hand, so a dialog added or
// removed below needs the same change here.
bool CDataViweDialogs::Has(Dialog which) const {
  return which == kPlayEdit || which == kRoopPlayerEdit || which == kInputScre || which == kRefreeMess ||
         which == kPkInpuScore || which == kRootDiskResults || which == kPkRepeatSults || which == kChessColock;
}

// Each call works on a temporary DataViwe, so nothing is carried in that object from one dialog to
// the next. The flag notStarted is handed on as 1 or 0.
int CDataViweDialogs::ShowPlayEdit(player* p, player* troopHead, player* playerHead, structLevel* levelHead,
                                   rating_ini* ratingHead, int matchSettings, int type, short toopType,
                                   short bpType, int a, int b, bool notStarted) {
  return DataViwe().ShowPlayEdit(p, troopHead, playerHead, levelHead, ratingHead, matchSettings, type, toopType,
                                 bpType, a, b, notStarted ? 1 : 0);
}

int CDataViweDialogs::ShowRoopPlayerEdit(player* team) { return DataViwe().ShowRoopPlayerEdit(team); }

// The result of the library is returned unchanged, as in the other calls that go through DataViwe.
int CDataViweDialogs::ShowInputScre(disk* d, player* troopHead, fGroup* g) {
  return DataViwe().ShowInputScre(d, troopHead, g);
}

// The referee's record of one table, shown by the settings library's detail
// dialog; the page and control names of the old web page are not needed.
int CDataViweDialogs::RefreeMess(fGroup* g, RefereeArrange* r, player* a, player* b, QWidget* parent,
                                 const std::string&, const std::string&) {
  // exec() answers with Qt's codes, so the lambda turns Accepted into IDOK and anything else, such
  // as closing the window, into IDCANCEL. The dialog made with new is handed to RunModalOver and
  // not touched here afterwards.
  return ui::RunModalOver(new CRefreeMessDlg(g, r, a, b, parent),
                      [](QDialog& d) { return d.exec() == QDialog::Accepted ? IDOK : IDCANCEL; }, IDCANCEL);
}

int CDataViweDialogs::ShowPkInpuScore(unsigned char style, disk* d, stuctPk_ScoreGrade* grade) {
  return DataViwe().ShowPkInpuScore(style, d, grade);
}

int CDataViweDialogs::RootDiskResults(player* a, player* b, fGroup* g, ResultsInputHotKey* keys,
                                      CMainDataSever* m, QWidget* parent) {
  // DoModal's result is returned as it is, without the translation RefreeMess makes from exec().
  return ui::RunModalOver(new CRootDiskResultsDlg(a, b, g, keys, m, parent),
                      [](CRootDiskResultsDlg& d) { return d.DoModal(); }, IDCANCEL);
}

int CDataViweDialogs::PkRepeatSults(disk* d, CMainDataSever* m, QWidget* parent) {
  // Runs the same way as RootDiskResults, with DoModal giving the result and IDCANCEL as the last
  // argument to RunModalOver.
  return ui::RunModalOver(new CPkRepeatSultsDlg(d, m, parent), [](CPkRepeatSultsDlg& x) { return x.DoModal(); },
                          IDCANCEL);
}

// The electronic clock of one table, set and stored by the settings facade.
int CDataViweDialogs::SetChessColock(disk* d, CListEx<RefereeArrange*>* referees, CMainDataSever* m) {
  // Needs no parent widget, unlike the dialogs run through RunModalOver; a temporary CSysSet does
  // the work and its result goes straight back to the caller.
  return CSysSet().SetChessColock(d, referees, m);
}
