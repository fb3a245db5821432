// The recalculation and team-calculation dialogs.
#include "eventsetup/SetResults.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "../rulesets/OptionWidgets.h"
#include "eventsetup/GroupPages.h"
#include "eventsetup/OptionDialogs.h"
#include "eventsetup/Step3.h"
#include "matchedit/EditHooks.h"
#include "matchedit/records.h"
#include "platform/folders.h"
#include "platform/strings.h"

using namespace es;
using namespace es::opt;

namespace {
enum : int { kStrMemberRanking = 22, kStrRanking = 363, kStrResultsTexts = 65863, kStrTroopTexts = 65864 };
// Positions inside the text string of each dialog, passed to StrPart. Their order has to match the
// order of the parts in that string.
enum { kResCaption, kResAllRounds, kResOk, kResCancel, kResHelp };
enum { kTroopCaption, kTroopOk, kTroopCancel, kTroopHelp };

// Help, then OK and Cancel on the right.
QHBoxLayout* Buttons(QDialog* dlg, int textsId, size_t help, size_t ok, size_t cancel, unsigned long topic) {
  // The row has no parent yet; the caller's addLayout gives it one. The buttons belong to the
  // dialog from the start.
  auto* row = new QHBoxLayout;
  auto* h = Button(dlg, 1129, StrPart(textsId, help));
  // The topic is captured by value, because the connection outlives this call.
  QObject::connect(h, &QPushButton::clicked, dlg, [topic] { OpenHelpTopic(topic); });
  row->addWidget(h);
  row->addStretch();
  // The ids 1 and 2 are the same ones PageKeyFilter takes for OK and Cancel.
  auto* o = Button(dlg, 1, StrPart(textsId, ok));
  o->setDefault(true);
  QObject::connect(o, &QPushButton::clicked, dlg, &QDialog::accept);
  auto* c = Button(dlg, 2, StrPart(textsId, cancel));
  QObject::connect(c, &QPushButton::clicked, dlg, &QDialog::reject);
  row->addWidget(o);
  row->addWidget(c);
  return row;
}
}  // namespace

// The record is held by reference and edited in place, so it must outlive the dialog.
CSetResults::CSetResults(RecalcRecord& record, QWidget* parent) : QDialog(parent), rec_(record) {
  setObjectName("CSetResults");
  setWindowTitle(Q(StrPart(kStrResultsTexts, kResCaption)));
  auto* lay = new QVBoxLayout(this);
  tabWidget_ = new QTabWidget(this);
  tabWidget_->setObjectName(Q(ControlName(kTabs)));
  lay->addWidget(tabWidget_, 1);
  allRounds_ = new QCheckBox(Q(StrPart(kStrResultsTexts, kResAllRounds)), this);
  allRounds_->setObjectName(Q(ControlName(kAllRounds)));
  allRounds_->setChecked(rec_.allRounds != 0);
  lay->addWidget(allRounds_);
  lay->addLayout(Buttons(this, kStrResultsTexts, kResHelp, kResOk, kResCancel, 100000005));
  tabs_ = TabbedPages(tabWidget_);

  // Links the ranking record to the points kept beside it; with a null pointer the page's
  // bye-rounds button would do nothing.
  rec_.ranking.UpPoints = &rec_.upPoints;
  ranking_ = new CStep3(tabWidget_);
  tabs_.AddPage(kRankingPage, ranking_);
  ranking_->SetRecord(&rec_.ranking);
  // The context has to be set before FillFromRecord below, which picks the foul bases and the
  // offered methods from it.
  ranking_->SetContext(rec_.ToopType, rec_.BpType, rec_.jusum);
  std::vector<TabSpec> tabs = {{pf::LoadStr(kStrRanking), kRankingPage}};
  if (HasMemberRanking()) {
    members_ = new CStep3(tabWidget_);
    // Replaces the name set by the CStep3 constructor, so the two ranking pages can be told apart.
    members_->setObjectName("CStep3_2");
    tabs_.AddPage(kMemberRankingPage, members_);
    members_->SetRecord(&rec_.ranking2);
    // Members are ranked as individuals whatever the team kind: 0 picks the individual foul bases
    // and shows the category controls, and the 2 hides kDecrControls.
    members_->SetContext(0, 0, 2);
    tabs.push_back({pf::LoadStr(kStrMemberRanking), kMemberRankingPage});
  }
  tabs_.SetTabs(tabs);
  // Filled only after both the record and the context are in place. The member page exists only
  // for records that have a member ranking, hence the test here and in accept().
  ranking_->FillFromRecord();
  if (members_) members_->FillFromRecord();
  tabs_.ShowPage(kRankingPage);
  resize(700, 560);
}

CSetResults::~CSetResults() = default;

// Runs on OK only. The pages write to the record before the base call ends exec(), so a caller
// that sees Accepted finds the new values.
void CSetResults::accept() {
  ranking_->StoreToRecord();
  if (members_) members_->StoreToRecord();
  rec_.allRounds = allRounds_->isChecked() ? 1 : 0;
  QDialog::accept();
}

// Shows a single CStep4 without tabs, again over a record held by reference that has to outlive
// the dialog.
CSetTroopResults::CSetTroopResults(TeamRankingRecord& record, QWidget* parent) : QDialog(parent), rec_(record) {
  setObjectName("CSetTroopResults");
  setWindowTitle(Q(StrPart(kStrTroopTexts, kTroopCaption)));
  auto* lay = new QVBoxLayout(this);
  page_ = new CStep4(this);
  page_->setObjectName(Q(ControlName(kPlaceholder)));
  lay->addWidget(page_, 1);
  lay->addLayout(Buttons(this, kStrTroopTexts, kTroopHelp, kTroopOk, kTroopCancel, 100000007));
  // The record, the optional hook and the team labels are handed over before FillFromRecord loads
  // the page.
  page_->SetRecord(&rec_.step4);
  // The counted players per group, offered for the whole competition only.
  if (rec_.groups)
    page_->SetGroupCountsHook([this](void* first) { RunSetGroupsPlayNumber(static_cast<fGroup*>(first), this); },
                              rec_.groups);
  page_->SetTeamLabels(rec_.ToopType);
  page_->FillFromRecord();
}

CSetTroopResults::~CSetTroopResults() = default;

// The page is stored first, as in CSetResults, so the record is complete when exec() returns.
void CSetTroopResults::accept() {
  page_->StoreToRecord();
  QDialog::accept();
}

namespace es {

// Installs the functions that open these dialogs, so code that asks for them needs no link to the
// widgets. Both run modally on the caller's record and return 1 for OK and 0 for any other way of
// closing.
void RegisterRankingDialogs() {
  SetRecalcDialogHook([](RecalcRecord& record) {
    CSetResults dlg(record);
    return dlg.exec() == QDialog::Accepted ? 1 : 0;
  });
  SetTeamRankingDialogHook([](TeamRankingRecord& record) {
    CSetTroopResults dlg(record);
    return dlg.exec() == QDialog::Accepted ? 1 : 0;
  });
}

}  // namespace es
