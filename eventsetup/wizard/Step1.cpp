// The basic-information page of the new-competition wizard.
#include <QLineEdit>

#include "../pages/PageStrings.h"
#include "../pages/PageWidgets.h"
#include "eventsetup/NewCompete.h"
#include "eventsetup/RuleSetStore.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/ui.h"

using namespace es;

namespace {

enum : int {
  kStrNoTitle = 1,
  kStrNoOrganiser = 2,
  kStrBasicInfo = 19,
  kStrNoContact = 240,
  // The names after kStrName count up from 65340, so kStrFolder is 65341 and kStrNamePrompt 65354.
  // Inserting or reordering a name shifts the string ids of all that follow it.
  kStrName = 65340, kStrFolder, kStrHost, kStrCoHost, kStrAssist, kStrSponsor, kStrArbiter,
  kStrReferee, kStrArranger, kStrRule, kStrScale, kStrLinkMan, kStrPhone, kStrScales, kStrNamePrompt,
};

enum : int {
  kName = 1011, kFolder = 1012, kBrowse = 1013, kHost = 1044, kCoHost = 1168, kAssist = 1169,
  kSponsor = 1170, kArbiter = 1171, kReferee = 1045, kArranger = 1059, kRule = 1124, kScale = 1128,
  kLinkMan = 1017, kPhone = 1238,
};

// Labels have negative ids, which keeps them apart from the control ids the page reads and writes.
// The numbers after the string id give row and column, then the spans: the folder edit starts in
// column 1 and spans two, leaving column 3 for the browse button.
std::vector<ControlSpec> Layout() {
  using K = CtlKind;
  return {
      {-2, K::Label, kStrName, 0, 0}, {kName, K::Edit, 0, 0, 1, 1, 3},
      {-3, K::Label, kStrFolder, 1, 0}, {kFolder, K::Edit, 0, 1, 1, 1, 2}, {kBrowse, K::Button, 0, 1, 3},
      {-4, K::Label, kStrHost, 2, 0}, {kHost, K::Edit, 0, 2, 1, 1, 3},
      {-5, K::Label, kStrCoHost, 3, 0}, {kCoHost, K::Edit, 0, 3, 1, 1, 3},
      {-6, K::Label, kStrAssist, 4, 0}, {kAssist, K::Edit, 0, 4, 1, 1, 3},
      {-7, K::Label, kStrSponsor, 5, 0}, {kSponsor, K::Edit, 0, 5, 1, 1, 3},
      {-8, K::Label, kStrArbiter, 6, 0}, {kArbiter, K::Edit, 0, 6, 1, 1, 3},
      {-9, K::Label, kStrReferee, 7, 0}, {kReferee, K::Edit, 0, 7, 1},
      {-10, K::Label, kStrArranger, 7, 2}, {kArranger, K::Edit, 0, 7, 3},
      {-11, K::Label, kStrRule, 8, 0}, {kRule, K::Combo, 0, 8, 1},
      {-12, K::Label, kStrScale, 8, 2}, {kScale, K::Combo, 0, 8, 3},
      {-13, K::Label, kStrLinkMan, 9, 0}, {kLinkMan, K::Edit, 0, 9, 1},
      {-14, K::Label, kStrPhone, 9, 2}, {kPhone, K::Edit, 0, 9, 3},
  };
}

std::string Trim(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

}  // namespace

CNew_Step1::CNew_Step1(QWidget* parent) : QWidget(parent) {
  setObjectName("CNew_Step1");
  // The state is filled before the binder is built on it, and Push then carries it into the
  // widgets. The rule combo gets its entries later, in OnInitDialog.
  state_.SetText(kBrowse, "..");
  state_.Hide(kBrowse);
  state_.SetItems(kScale, SplitStr(kStrScales));
  state_.Select(kScale, 0);
  binder_ = new PageBinder(this, state_, Layout());
  if (auto* e = qobject_cast<QLineEdit*>(binder_->Widget(kName)))
    e->setPlaceholderText(QString::fromStdString(pf::LoadStr(kStrNamePrompt)));
  binder_->Push();
}

void CNew_Step1::OnInitDialog() {
  if (!data_) return;
  const Step1Data& d = data_->step1;
  state_.SetText(kName, d.title);
  // An empty folder is shown as "dat" under the documents folder; the record itself takes this
  // text only when OnWizardNext succeeds.
  state_.SetText(kFolder, d.folder.empty() ? pf::JoinPath(GetDocumentsDir(), "dat") : d.folder);
  const int partners[4] = {kHost, kCoHost, kAssist, kSponsor};
  const int committee[3] = {kArbiter, kReferee, kArranger};
  for (int i = 0; i < 4; ++i) state_.SetText(partners[i], d.partner[i]);
  for (int i = 0; i < 3; ++i) state_.SetText(committee[i], d.commission[i]);
  state_.SetText(kLinkMan, d.linkMan);
  state_.SetText(kPhone, d.contact);
  state_.Select(kScale, 0);

  // The rule sets of the store; a missing store is first copied from the program folder.
  EnsureRuleSetStore();
  pf::ProfileFile store;
  store.Load(RuleSetStorePath());
  // Titles are listed in section order, so the stored default id can be used as a combo index, and
  // ApplyRuleSet can turn the selection back into a section name.
  state_.SetItems(kRule, RuleSetTitles(store));
  state_.Select(kRule, store.GetInt("Default", "id", 0));
  binder_->Push();
}

void CNew_Step1::OnSetActive() {
  if (!sheet_) return;
  sheet_->SetCaption(pf::LoadStr(kStrNewCompetition) + "-" + pf::LoadStr(kStrBasicInfo));
  sheet_->SetWizardButtons(kWizNext);
}

// Pull must come first, since the checks read the state and not the widgets. The first check that
// fails shows its message, moves the focus to its field and keeps the page open. Nothing is stored
// until all checks and ApplyRuleSet have passed.
bool CNew_Step1::OnWizardNext() {
  binder_->Pull();
  auto refuse = [this](const std::string& text, int id) {
    ui::MessageBox(text, "", MB_OK | MB_ICONWARNING);
    if (QWidget* w = binder_->Widget(id)) w->setFocus();
    return false;
  };
  std::string title = Trim(state_.Text(kName));
  // The prompt text counts as no title, even when it was typed into the field.
  if (title.empty() || title == pf::LoadStr(kStrNamePrompt)) return refuse(pf::LoadStr(kStrNoTitle), kName);
  std::string folder = state_.Text(kFolder);
  std::string host = Trim(state_.Text(kHost));
  if (host.empty()) return refuse(pf::LoadStr(kStrNoOrganiser), kHost);
  std::vector<std::string> contactTexts = SplitStr(kStrNoContact);
  // Makes both indexes below valid even if the string resource splits into fewer than two parts; a
  // missing text is then empty.
  contactTexts.resize(2);
  if (Trim(state_.Text(kLinkMan)).empty()) return refuse(contactTexts[0], kLinkMan);
  if (Trim(state_.Text(kPhone)).empty()) return refuse(contactTexts[1], kPhone);
  if (!data_) return true;
  // Runs before step1 is written, so a rule set that cannot be read leaves the competition data
  // unchanged.
  if (!ApplyRuleSet()) return false;

  Step1Data& d = data_->step1;
  d.title = title;
  d.folder = folder;
  d.partner[0] = host;
  d.partner[1] = state_.Text(kCoHost);
  d.partner[2] = state_.Text(kAssist);
  d.partner[3] = state_.Text(kSponsor);
  d.commission[0] = state_.Text(kArbiter);
  d.commission[1] = state_.Text(kReferee);
  d.commission[2] = state_.Text(kArranger);
  // Without the lower bound, a selection of -1 would become 255 in the unsigned char.
  d.iScale = static_cast<unsigned char>(std::max(0, state_.Sel(kScale)));
  d.linkMan = state_.Text(kLinkMan);
  d.contact = state_.Text(kPhone);
  return true;
}

// Needs data_, which OnWizardNext checks first. The rules are read into a copy that starts from
// the current blocks, so fields the reader never sets, such as bDecreWay of the second ranking,
// keep their values.
bool CNew_Step1::ApplyRuleSet() {
  pf::ProfileFile store;
  store.Load(RuleSetStorePath());
  RuleSetBlocks rules;
  rules.match = data_->match;
  rules.ranking = data_->ranking;
  rules.ranking2 = data_->ranking2;
  rules.step4 = data_->step4;
  rules.step5 = data_->step5;
  // No rule set chosen, or none in the store: the page stays.
  if (!ReadRuleSetSection(store, pf::Format("ID%d", state_.Sel(kRule)), rules, dm_)) return false;
  data_->match = rules.match;
  data_->ranking = rules.ranking;
  data_->ranking2 = rules.ranking2;
  data_->step4 = rules.step4;
  data_->step5 = rules.step5;
  // Both rankings start at 1 here, whatever RankStart the store section held.
  data_->ranking.RankStart = 1;
  data_->ranking2.RankStart = 1;
  return true;
}
