// The rule-set designer.
#include "eventsetup/SetRankingsDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "OptionWidgets.h"
#include "RuleSetStrings.h"
#include "eventsetup/GroupPages.h"
#include "eventsetup/RankingScheme.h"
#include "eventsetup/Step2.h"
#include "eventsetup/Step3.h"
#include "matchedit/EditHooks.h"
#include "platform/folders.h"
#include "platform/strings.h"
#include "platform/ui.h"

using namespace es;
using namespace es::opt;

namespace {
// Positions of the ';'-separated parts of kStrRuleSetDesigner, so the order here must match the
// order of the texts in that string.
enum { kTxtCaption, kTxtName, kTxtOk, kTxtCancel, kTxtHelp };
enum : int {
  kStrBasic = 19, kStrTeamRanking = 21, kStrMemberRanking = 22, kStrWithdrawal = 23,
  kStrNameEmpty = 60, kStrRanking = 363,
};
constexpr unsigned long kHelpTopic = 100000009;

// The system and team kind the match page shows now, as the ranking page takes them.
int RankingSystem(int system) { return system == 4 ? 5 : system; }
}  // namespace

// Builds the controls, fills rs_ from the source or with defaults, gives each page the address of
// its block in rs_ and only then fills the pages. The source is read but not written, so
// cancelling leaves the caller's rule set as it was.
CSetRankingsDlg::CSetRankingsDlg(const RuleSet* source, QWidget* parent) : RuleTabsDialog(parent, 0) {
  setObjectName("CSetRankingsDlg");
  setWindowTitle(Q(StrPart(kStrRuleSetDesigner, kTxtCaption)));

  auto* lay = new QVBoxLayout(this);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(Q(StrPart(kStrRuleSetDesigner, kTxtName)), this));
  name_ = Edit(this, kName);
  nameRow->addWidget(name_, 1);
  lay->addLayout(nameRow);
  tabWidget_ = Named(new QTabWidget(this), kTabs);
  lay->addWidget(tabWidget_, 1);
  tabs_ = TabbedPages(tabWidget_);
  auto* buttons = new QHBoxLayout;
  auto* help = Button(this, kHelp, StrPart(kStrRuleSetDesigner, kTxtHelp));
  connect(help, &QPushButton::clicked, this, [] { OpenHelpTopic(kHelpTopic); });
  buttons->addWidget(help);
  buttons->addStretch();
  auto* ok = Button(this, kOk, StrPart(kStrRuleSetDesigner, kTxtOk));
  auto* cancel = Button(this, kCancel, StrPart(kStrRuleSetDesigner, kTxtCancel));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CSetRankingsDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CSetRankingsDlg::reject);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  lay->addLayout(buttons);

  // The blocks: the rule set's, or a new points-system individual group.
  if (source) {
    rs_ = *source;
  } else {
    // A new rule set gets the same values in the plain, _h and _c fields: 2 for victory, 1 for
    // deuce, 0 for fail. With BpType, BsType and ToopType at 0, the flags worked out below come to
    // kFollowWithdrawal alone.
    MatchMethodRecord& m = rs_.match;
    m.BpType = m.BsType = m.ToopType = 0;
    m.iThs = 2;
    m.bTmcType = 1;
    m.victory = m.victory_h = m.victory_c = 2.0f;
    m.deuce = m.deuce_h = m.deuce_c = 1.0f;
    m.fail = m.fail_h = m.fail_c = 0.0f;
    m.bTowHighXh = 1;
    m.bUpXhys = 1;
    m.eventType = 1;
    for (RankingMethodRecord* r : {&rs_.ranking, &rs_.ranking2}) {
      r->iMaximal = 1;
      r->iMinimum = 1;
    }
    rs_.step4.bTmcType = 1;
    rs_.step4.iThs = 2;
    rs_.step4.iThs1 = 2;
    rs_.step4.iTheSele = 0;
    rs_.step4.iThsType = 0;
  }
  // Rounds and ranking starts are the group's, not the rule set's.
  rs_.match.Bout = 7;
  rs_.match.doneBout = -1;
  rs_.ranking.rounds = 1;
  rs_.ranking2.rounds = 0;
  // Both pointers are null, so neither ranking record refers to a bye-points list outside this
  // dialog.
  rs_.ranking.UpPoints = rs_.ranking2.UpPoints = nullptr;
  rs_.ranking.RankStart = rs_.ranking2.RankStart = 1;
  rs_.step4.groupSum = rs_.step4.multiGroup = 0;
  rs_.step4.compositorType = 0;
  name_->setText(Q(rs_.Title));

  // Has to run before the pages are registered and given their records, because it creates them.
  MakeRulePages();
  tabs_.AddPage(kMatchPage, match_);
  tabs_.AddPage(kRankingPage, ranking_);
  tabs_.AddPage(kWithdrawalPage, withdrawal_);
  tabs_.AddPage(kTeamPage, team_);
  tabs_.AddPage(kSecondRankingPage, ranking2_);
  match_->SetRecord(&rs_.match);
  match_->SetHideRounds(true);
  ranking_->SetRecord(&rs_.ranking);
  withdrawal_->SetRecord(&rs_.step5);
  team_->SetRecord(&rs_.step4);
  ranking2_->SetRecord(&rs_.ranking2);
  // Systems 5 and 6 go to the ranking page as kind 1 whatever ToopType holds, and system 4 is
  // passed as 5. BpType 4 with ToopType 0 gives kind 0, system 5; BpType 6 gives kind 1, system 6.
  const MatchMethodRecord& m = rs_.match;
  // The ranking pages start in the context their tabs will give them.
  ranking_->SetContext(m.BpType == 5 || m.BpType == 6 ? 1 : m.ToopType, RankingSystem(m.BpType), m.jusum ? 1 : 0);
  ranking2_->SetContext(0, m.BpType, 2);

  // Kind 1 adds only the member ranking tab. Kind 0 can add two: BpType 0 brings the withdrawal
  // tab and BsType 1 the team tab. Other kinds leave flags_ as it is.
  if (m.ToopType == 1) {
    flags_ = kFollowMemberRanking;
  } else if (m.ToopType == 0) {
    flags_ = 0;
    if (m.BpType == 0) flags_ |= kFollowWithdrawal;
    if (m.BsType == 1) flags_ |= kFollowTeamRanking;
  }
  tabs_.SetTabs(TabsFor(flags_));

  // Connected before the pages are filled, because filling the match page reports its flags and
  // the tabs must follow. The tab signal comes after SetTabs, so adding the first tab does not run
  // OnTabChange on unfilled pages.
  connect(match_, &CStep2::FollowPageFlags, this, &CSetRankingsDlg::OnFollowPageFlags);
  connect(tabWidget_, &QTabWidget::currentChanged, this, &CSetRankingsDlg::OnTabChange);
  match_->FillFromRecord();
  ranking_->FillFromRecord();
  withdrawal_->FillFromRecord();
  team_->FillFromRecord();
  ranking2_->FillFromRecord();
  tabs_.ShowPage(kMatchPage);
  resize(720, 560);
}

CSetRankingsDlg::~CSetRankingsDlg() = default;

// The first two tabs are fixed, and each flag adds one behind them in the order tested here.
// Withdrawal and team ranking together give four tabs: match, ranking, withdrawal, team.
std::vector<TabSpec> CSetRankingsDlg::TabsFor(int flags) const {
  std::vector<TabSpec> tabs = {{pf::LoadStr(kStrBasic), kMatchPage}, {pf::LoadStr(kStrRanking), kRankingPage}};
  if (flags & kFollowWithdrawal) tabs.push_back({pf::LoadStr(kStrWithdrawal), kWithdrawalPage});
  if (flags & kFollowTeamRanking) tabs.push_back({pf::LoadStr(kStrTeamRanking), kTeamPage});
  if (flags & kFollowMemberRanking) tabs.push_back({pf::LoadStr(kStrMemberRanking), kSecondRankingPage});
  return tabs;
}

// The ranking pages depend on the system and kind chosen on the match page, so they are adjusted
// each time their tab is entered. The position is turned into a page number first, since positions
// shift with the optional tabs.
void CSetRankingsDlg::OnTabChange(int pos) {
  const MatchChoice c = Choice();
  switch (tabs_.PageAt(pos)) {
    case kRankingPage:
      // Typed values are kept while the page is rebuilt for the new context.
      ranking_->StoreToRecord();
      // A negative kind is taken as 0; otherwise the mapping is the one used in the constructor.
      ranking_->SetContext(c.system == 5 || c.system == 6 ? 1 : (c.kind < 0 ? 0 : c.kind), RankingSystem(c.system),
                           c.context);
      ranking_->FillFromRecord();
      break;
    case kTeamPage:
      FollowTeamKind(c);
      break;
    case kSecondRankingPage:
      FollowSecondRanking(c);
      break;
    default:
      break;
  }
}

// An empty name or a refusal by the withdrawal page keeps the dialog open at the place to correct.
// Pages stored before a refusal have already changed rs_, but Design hands rs_ on only after
// acceptance.
void CSetRankingsDlg::accept() {
  const std::string title = name_->text().toStdString();
  if (title.empty()) {
    ui::MessageBox(pf::LoadStr(kStrNameEmpty));
    name_->setFocus();
    return;
  }
  rs_.Title = title;
  match_->StoreToRecord();
  ranking_->StoreToRecord();
  if (!withdrawal_->StoreToRecord()) {
    tabs_.ShowPage(kWithdrawalPage);
    return;
  }
  team_->StoreToRecord();
  ranking2_->StoreToRecord();
  QDialog::accept();
}

namespace es {

namespace {
class DesignerDialog : public RuleSetDesigner {
 public:
  // When isNew is set, the content of rs is ignored and the dialog starts from its defaults. rs is
  // written only after OK.
  bool Design(RuleSet& rs, bool isNew, QWidget* parent) override {
    CSetRankingsDlg dlg(isNew ? nullptr : &rs, parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    rs = dlg.Result();
    return true;
  }
};
}  // namespace

// DesignerDialog keeps no state, so one shared object can serve repeated calls; the dialog itself
// is built anew in Design.
void RegisterRuleSetDesigner() { SetRuleSetDesigner(std::make_shared<DesignerDialog>()); }

}  // namespace es
