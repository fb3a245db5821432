// The group editor.
#include "eventsetup/GoupDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "../rulesets/OptionWidgets.h"
#include "eventsetup/ChessClock.h"
#include "eventsetup/GroupPages.h"
#include "eventsetup/GroupRecordLoad.h"
#include "eventsetup/NewGoupSheet.h"
#include "eventsetup/RankingScheme.h"
#include "eventsetup/SetRankingsDlg.h"
#include "eventsetup/SetResults.h"
#include "eventsetup/Step2.h"
#include "eventsetup/Step3.h"
#include "matchedit/EditHooks.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"

using namespace es;
using namespace es::opt;

namespace {
enum : int {
  kStrBasic = 19, kStrMatch = 20, kStrTeamRanking = 21, kStrMemberRanking = 22, kStrWithdrawal = 23,
  kStrClocks = 241, kStrRanking = 363, kStrEditorTexts = 65861,
};
// Part numbers for Text(), in the order of the texts in kStrEditorTexts.
enum { kTxtCaption, kTxtName, kTxtRuleSet, kTxtHelp, kTxtOk, kTxtCancel };
constexpr unsigned long kHelpTopic = 100000003;
constexpr int kNameMax = 50;

std::string Text(size_t i) { return StrPart(kStrEditorTexts, i); }
}  // namespace

// Only ties the dialog to the caller's record. The controls are built in OnInitDialog, which needs
// the group, so the editor has to be run through DoModal rather than exec.
CGoupDialog::CGoupDialog(CMainDataSever* data, GroupEditRecord& record, QWidget* parent)
    : RuleTabsDialog(parent, 1), data_(data), rec_(record) {
  setObjectName("CGoupDialog");
  setWindowTitle(Q(Text(kTxtCaption)));
  // The first ranking edits the record's own bye-points list; the second has none.
  rec_.data.ranking.UpPoints = &rec_.upPoints;
  rec_.data.ranking2.UpPoints = nullptr;
}

CGoupDialog::~CGoupDialog() = default;

// Gives 1 for OK and 0 otherwise, which tells the caller whether the record is to be used.
int CGoupDialog::DoModal(fGroup* group) {
  OnInitDialog(group);
  return exec() == QDialog::Accepted ? 1 : 0;
}

// The ranking tab is called team ranking when a member ranking stands beside it, so the two can be
// told apart. With kFollowMemberRanking alone the tabs are basic, match, team ranking, member
// ranking and clocks; the clocks stay last whatever the flags.
std::vector<TabSpec> CGoupDialog::Layout(int flags) {
  std::vector<TabSpec> tabs = {
      {pf::LoadStr(kStrBasic), kTimePlacePage},
      {pf::LoadStr(kStrMatch), kMatchPage},
      {pf::LoadStr(flags & kFollowMemberRanking ? kStrTeamRanking : kStrRanking), kRankingPage},
  };
  if (flags & kFollowWithdrawal) tabs.push_back({pf::LoadStr(kStrWithdrawal), kWithdrawalPage});
  if (flags & kFollowTeamRanking) tabs.push_back({pf::LoadStr(kStrTeamRanking), kTeamPage});
  if (flags & kFollowMemberRanking) tabs.push_back({pf::LoadStr(kStrMemberRanking), kSecondRankingPage});
  tabs.push_back({pf::LoadStr(kStrClocks), kClockPage});
  return tabs;
}

// Builds the controls and pages, ties the pages to the record, loads the group into it and fills
// the pages last. Without a group the pages show the record as the caller passed it.
void CGoupDialog::OnInitDialog(fGroup* group) {
  group_ = group;
  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(Q(Text(kTxtName)), this));
  name_ = new QComboBox(this);
  name_->setObjectName(Q(ControlName(kName)));
  name_->setEditable(true);
  name_->lineEdit()->setMaxLength(kNameMax);
  top->addWidget(name_, 1);
  auto* ruleSet = Button(this, kApplyRuleSet, Text(kTxtRuleSet));
  connect(ruleSet, &QPushButton::clicked, this, &CGoupDialog::OnApplyRuleSet);
  top->addWidget(ruleSet);
  lay->addLayout(top);
  tabWidget_ = new QTabWidget(this);
  tabWidget_->setObjectName(Q(ControlName(kTabs)));
  lay->addWidget(tabWidget_, 1);
  auto* bottom = new QHBoxLayout;
  auto* help = Button(this, kHelp, Text(kTxtHelp));
  connect(help, &QPushButton::clicked, this, [] { OpenHelpTopic(kHelpTopic); });
  bottom->addWidget(help);
  bottom->addStretch();
  auto* ok = Button(this, kOk, Text(kTxtOk));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CGoupDialog::accept);
  auto* cancel = Button(this, kCancel, Text(kTxtCancel));
  connect(cancel, &QPushButton::clicked, this, &CGoupDialog::reject);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  lay->addLayout(bottom);
  tabs_ = TabbedPages(tabWidget_);

  // The tabs the group's own settings call for.
  if (group) {
    // Kind 1 calls for the member ranking, and other positive kinds for no extra tab. Otherwise
    // BpType and BsType decide separately: BpType 0 with BsType 1 gives both the withdrawal and
    // the team ranking tab.
    if (group->ToopType == 1) flags_ = kFollowMemberRanking;
    else if (group->ToopType > 0) flags_ = 0;
    else flags_ = (group->BpType == 0 ? kFollowWithdrawal : 0) | (group->BsType == 1 ? kFollowTeamRanking : 0);
  }

  timePlace_ = new CStep6(tabWidget_);
  MakeRulePages();
  clock_ = new CChssClockGroup(tabWidget_);
  const std::pair<int, QWidget*> pages[] = {
      {kTimePlacePage, timePlace_}, {kMatchPage, match_}, {kRankingPage, ranking_},
      {kWithdrawalPage, withdrawal_}, {kTeamPage, team_}, {kSecondRankingPage, ranking2_}, {kClockPage, clock_},
  };
  for (const auto& p : pages) tabs_.AddPage(p.first, p.second);
  tabs_.SetTabs(Layout(flags_));

  // The pages receive addresses inside rec_.data, so values loaded afterwards reach them through
  // FillPages without attaching the records again.
  NewGroupData& d = rec_.data;
  timePlace_->SetRecord(&d.step6);
  timePlace_->SetMode(0);
  match_->SetRecord(&d.match);
  match_->SetNewGroup(false);
  ranking_->SetRecord(&d.ranking);
  withdrawal_->SetRecord(&d.step5);
  team_->SetRecord(&d.step4);
  ranking2_->SetRecord(&d.ranking2);
  clock_->SetClockPreset(&rec_.clocks);
  // Connected before FillPages, so that the flags the match page reports while being filled reach
  // the tabs.
  connect(match_, &CStep2::FollowPageFlags, this, &CGoupDialog::OnFollowPageFlags);

  if (group) {
    name_->setEditText(Q(group->name));
    LoadGroupRecord(*group, d);
    // The editor's bye-points list starts with copies of the group's
    // records: the bye-points dialog frees the records it replaces.
    for (BoutUpPoints* p : rec_.upPoints)
      if (std::find(group->UpPointsList.begin(), group->UpPointsList.end(), p) == group->UpPointsList.end()) delete p;
    // Records the group also lists were spared above, since the group still uses them; the others
    // were freed before their pointers are dropped here.
    rec_.upPoints.RemoveAll();
    for (BoutUpPoints* p : group->UpPointsList)
      if (p) rec_.upPoints.AddTail(new BoutUpPoints(*p));
    // Set after LoadGroupRecord, so that the ranking page works on the copies just made and not on
    // the group's own records.
    d.ranking.UpPoints = &rec_.upPoints;
    d.ranking2.qiandsType = 255;
    d.ranking2.Berger_type = 255;
    ranking_->SetContext(group->ToopType, group->BpType, 0);
    ranking2_->SetContext(0, group->BpType, 2);
  }
  FillPages();
  clock_->Setup();
  // Connected once the pages are filled, so that OnTabChange does not run while the tabs are still
  // being put together.
  connect(tabWidget_, &QTabWidget::currentChanged, this, &CGoupDialog::OnTabChange);
  tabs_.ShowPage(kTimePlacePage);
  resize(760, 600);
}

void CGoupDialog::FillPages() {
  timePlace_->FillFromRecord();
  match_->FillFromRecord();  // reports its flags: the tabs follow at once
  ranking_->FillFromRecord();
  team_->FillFromRecord();
  withdrawal_->FillFromRecord();
  ranking2_->FillFromRecord();
}

// Adjusts the page being entered to what the match page shows at this moment, which may not be
// stored in the record yet.
void CGoupDialog::OnTabChange(int pos) {
  const PageState& mp = match_->Rules().state;
  const MatchChoice c = Choice();
  const int page = tabs_.PageAt(pos);
  if (page == kRankingPage) {
    const int bpType = c.system == 4 ? 5 : c.system;
    // The round count comes straight from the match page's input, so the ranking page sees a
    // number just typed.
    rec_.data.ranking.rounds = static_cast<int>(pf::ParseInt(mp.Text(mm::kRounds)));
    RankingRules& r = ranking_->Rules();
    // A team match or a card-game team ranks teams whatever its movement.
    const int toopType = match_->Rules().HandOverToopType();
    // Only a change of kind or context rebuilds the method lists. If either differs, both new
    // values are passed; if neither does, the page gets its own values back and only the system
    // can be new.
    const bool rebuild = toopType != r.toopType || c.context != r.rankContext;
    ranking_->SetContext(rebuild ? toopType : r.toopType, bpType, rebuild ? c.context : r.rankContext);
    if (rebuild) ranking_->BuildMethodLists();
    // Teams of a team match are not ranked separately by a category.
    if (bpType == 5) ranking_->ShowControls({rk::kSeparate, rk::kCategory, rk::kCategoryLabel}, false);
  } else if (page == kSecondRankingPage) {
    if (FollowSecondRanking(c)) ranking2_->RefillFoulBasis();
  } else if (page == kTeamPage) {
    FollowTeamKind(c);
  }
}

// Lets the user pick a rule set and copies its rules into the record, then shows them in the
// pages. Nothing is written to the group itself, and cancelling the choice changes nothing.
void CGoupDialog::OnApplyRuleSet() {
  if (!group_) return;
  RuleSet rs;
  CRankingScheme scheme(data_, &rs, static_cast<short>(group_->ToopType + 1), static_cast<short>(group_->BpType + 1));
  if (scheme.exec() != QDialog::Accepted) return;
  NewGroupData& d = rec_.data;
  MatchMethodRecord& m = d.match;
  const MatchMethodRecord& f = rs.match;
  // Copied field by field, so that fields left out of this list keep the group's values. Bout is
  // one of them: the designer sets it to 7 in each rule set, and a whole copy would replace the
  // group's rounds. A new match rule has to be added here to take effect.
  m.BpType = f.BpType;
  m.BsType = f.BsType;
  m.ToopType = f.ToopType;
  m.bTmcType = f.bTmcType;
  m.iThs = f.iThs;
  m.Multibureau = f.Multibureau;
  m.bXhIco = f.bXhIco;
  m.eventType = f.eventType;
  m.bTowXh = f.bTowXh;
  m.bNullDn = f.bNullDn;
  m.bOnly = f.bOnly;
  m.bArrangeLj = f.bArrangeLj;
  m.bArrangeLy = f.bArrangeLy;
  m.bTowHighXh = f.bTowHighXh;
  m.TowOrder = f.TowOrder;
  m.bWaiverCp = f.bWaiverCp;
  m.bUpXhys = f.bUpXhys;
  m.victory = f.victory;
  m.deuce = f.deuce;
  m.fail = f.fail;
  m.victory_h = f.victory_h;
  m.deuce_h = f.deuce_h;
  m.fail_h = f.fail_h;
  m.victory_c = f.victory_c;
  m.deuce_c = f.deuce_c;
  m.fail_c = f.fail_c;
  m.CoachNo = f.CoachNo;
  m.sTrxh = f.sTrxh;
  m.xhBalance = f.xhBalance;
  m.pkScore = f.pkScore;
  // The group's rounds, ranking starts and bye points stay its own.
  const int rankStart = d.ranking.RankStart;
  // RankStart is put back after the copy, because a rule set from the designer carries 1 there
  // whatever the group uses.
  CopyRankingRules(rs.ranking, d.ranking);
  d.ranking.RankStart = rankStart;
  const int rankStart1 = d.ranking2.RankStart;
  // Berger_type is kept as well; OnInitDialog has set it to 255 for a loaded group.
  const unsigned char berger = d.ranking2.Berger_type;
  CopyRankingRules(rs.ranking2, d.ranking2);
  d.ranking2.RankStart = rankStart1;
  d.ranking2.Berger_type = berger;
  d.step4 = rs.step4;
  d.step5 = rs.step5;
  // The time and place page and the clocks are not refilled, since a rule set does not touch them
  // and input there should stay. Filling the match page also brings the tabs into line with the
  // new rules.
  match_->FillFromRecord();
  ranking_->FillFromRecord();
  team_->FillFromRecord();
  withdrawal_->FillFromRecord();
  ranking2_->FillFromRecord();
}

// Stores page by page and stops at the first refusal, so later pages are not asked. Pages before
// it have already written to rec_, and pressing OK again stores them anew.
void CGoupDialog::accept() {
  struct Step {
    int page;
    std::function<bool()> store;
  };
  // The match and ranking pages answer with a number, 0 meaning refusal, so they are compared to
  // fit the common bool.
  const Step steps[] = {
      {kTimePlacePage, [this] { return timePlace_->StoreToRecord(); }},
      {kMatchPage, [this] { return match_->StoreToRecord() != 0; }},
      {kRankingPage, [this] { return ranking_->StoreToRecord() != 0; }},
      {kWithdrawalPage, [this] { return withdrawal_->StoreToRecord(); }},
      {kTeamPage, [this] { return team_->StoreToRecord(); }},
      {kSecondRankingPage, [this] { return ranking2_->StoreToRecord() != 0; }},
  };
  for (const Step& s : steps) {
    if (s.store()) continue;
    // The page has shown its own message; the editor stays on it.
    tabs_.ShowPage(s.page);
    return;
  }
  // The name is taken last, when all the pages in the table have accepted their input.
  rec_.name = name_->currentText().toStdString();
  QDialog::accept();
}

namespace es {

void RegisterGroupEditor() {
  // The dialog lives for one call only; what the user entered remains in the caller's record.
  SetGroupEditorHook([](fGroup* group, CMainDataSever* data, GroupEditRecord& record) {
    CGoupDialog dlg(data, record);
    return dlg.DoModal(group);
  });
}

// One call installs the group editor, the ranking dialogs, the new-group wizard and the rule-set
// designer, and it belongs before the first use of any of them.
void RegisterGroupDialogs() {
  RegisterGroupEditor();
  RegisterRankingDialogs();
  RegisterNewGroupWizard();
  RegisterRuleSetDesigner();
}

}  // namespace es
