/*
 * Takes the user's choice of publish target and settings and starts the matching sender.
 * OnPublishEvent loads the stored options into a CWebDlg, runs it, saves the options once it is
 * accepted and branches on m_nSite. Inside the dialog InitDialog copies the members to the
 * controls, and readControls copies them back before a decision rests on them. The platform branch
 * and OfferGroupPublish both end in the replaceable Publisher(). The group pointers in list items,
 * m_lstGroups and PlatformPublish are borrowed from the data manager's list, so its groups must
 * outlive the run.
 */
#include "web_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "matchedit/HelpWindow.h"
#include "eventsetup/SelectionHooks.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "round_strings.h"
#include "webpublish/OutsideSites.h"
#include "webpublish/UpVantoraWeb.h"

namespace {

// IDS_WEB_MODES and IDS_WEB_SITES each hold several texts, split by StringItems; the others load
// as one text.
enum : int {
  IDS_WEB_MODES = 324,
  IDS_WEB_NO_GROUP = 325,
  IDS_OK_ = 64201,
  IDS_CANCEL_ = 64202,
  IDS_WEB_CAPTION = 66730,
  IDS_WEB_SITES = 66731,
  IDS_WEB_RANKING = 66732,
  IDS_WEB_HIDE_TEAMS = 66733,
  IDS_WEB_SCHEDULE = 66734,
  IDS_WEB_ALL = 66735,
  IDS_WEB_HELP = 66736,
  IDS_WEB_NOTE = 66737,
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The platform's publish dialog runs the whole sequence.
void RunPublishSequence(PlatformPublish& p) {
  CListEx<fGroup*> groups;
  for (fGroup* g : p.groups) groups.AddTail(g);
  CUpVantoraWeb dlg(p.dm->pWebRequest, p.dm, nullptr);
  dlg.bRanking = p.bRanking;
  // The dialog gets the address of the local list, so both have to stay in this scope until
  // DoModal returns.
  dlg.pGroups = &groups;
  dlg.bShowToop = p.bShowToop;
  dlg.bSchedule = p.bSchedule;
  dlg.DoModal();
}

// A function-local static is built on first use, and the reference lets SetPlatformPublisher
// assign to the same object that the publish calls run.
PlatformPublisher& Publisher() {
  static PlatformPublisher p = RunPublishSequence;
  return p;
}

std::string QorlIni() { return pf::JoinPath(GetDocumentsDir(), "qorl.ini"); }

}  // namespace

void SetPlatformPublisher(PlatformPublisher publisher) {
  // Calling an empty std::function throws, so a null publisher is swapped for the default here and
  // callers need no check.
  Publisher() = publisher ? std::move(publisher) : PlatformPublisher(RunPublishSequence);
}

// Builds and connects the widgets only. Groups, ticks and mode texts arrive with InitDialog on
// first show, so a caller can still set the public members after construction.
CWebDlg::CWebDlg(CMainDataSever* dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("CWebDlg");
  setWindowTitle(Q(pf::LoadStr(IDS_WEB_CAPTION)));
  auto* layout = new QVBoxLayout(this);

  // The three targets: ids 1124 (first of the group), 1123 and 1212.
  sites_ = new QButtonGroup(this);
  auto* siteRow = new QHBoxLayout;
  const std::vector<std::string> siteTexts = StringItems(IDS_WEB_SITES);
  const int siteIds[] = {1124, 1123, 1212};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(i < int(siteTexts.size()) ? Q(siteTexts[size_t(i)]) : QString(), this);
    r->setObjectName(QString::number(siteIds[i]));
    // The id in the button group is the index, and it becomes m_nSite: the third button, object
    // name 1212, gives 2, the platform.
    sites_->addButton(r, i);
    siteRow->addWidget(r);
  }
  layout->addLayout(siteRow);

  auto* modeRow = new QHBoxLayout;
  // The modes need a button group of their own: all five radio buttons share one parent, and Qt
  // would otherwise make the modes exclusive among themselves only by parent.
  auto* modes = new QButtonGroup(this);
  const int modeIds[] = {1125, 1126};
  for (int i = 0; i < 2; ++i) {
    modes_[i] = new QRadioButton(this);
    modes_[i]->setObjectName(QString::number(modeIds[i]));
    modes->addButton(modes_[i], i);
    modeRow->addWidget(modes_[i]);
  }
  layout->addLayout(modeRow);

  auto* grid = new QGridLayout;
  groups_ = new QListWidget(this);
  groups_->setObjectName("1285");
  grid->addWidget(groups_, 0, 0, 4, 1);
  auto* all = new QPushButton(Q(pf::LoadStr(IDS_WEB_ALL)), this);
  all->setObjectName("1286");
  selectAll_ = all;
  ranking_ = new QCheckBox(Q(pf::LoadStr(IDS_WEB_RANKING)), this);
  ranking_->setObjectName("1313");
  showToop_ = new QCheckBox(Q(pf::LoadStr(IDS_WEB_HIDE_TEAMS)), this);
  showToop_->setObjectName("1314");
  schedule_ = new QCheckBox(Q(pf::LoadStr(IDS_WEB_SCHEDULE)), this);
  schedule_->setObjectName("1464");
  grid->addWidget(all, 0, 1);
  grid->addWidget(ranking_, 1, 1);
  grid->addWidget(showToop_, 2, 1);
  grid->addWidget(schedule_, 3, 1);
  layout->addLayout(grid);
  auto* note = new QLabel(Q(pf::LoadStr(IDS_WEB_NOTE)), this);
  note->setWordWrap(true);
  layout->addWidget(note);

  auto* buttons = new QHBoxLayout;
  auto* help = new QPushButton(Q(pf::LoadStr(IDS_WEB_HELP)), this);
  help->setObjectName("1129");
  auto* ok = new QPushButton(Q(pf::LoadStr(IDS_OK_)), this);
  ok->setObjectName("1");
  auto* cancel = new QPushButton(Q(pf::LoadStr(IDS_CANCEL_)), this);
  cancel->setObjectName("2");
  buttons->addWidget(help);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  connect(sites_, &QButtonGroup::idClicked, this, [this](int) { OnSiteChanged(); });
  connect(all, &QPushButton::clicked, this, &CWebDlg::OnSelectAll);
  // OK goes through OnOK rather than straight to accept, so the dialog can stay open when no group
  // is ticked.
  connect(ok, &QPushButton::clicked, this, &CWebDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this,
          [] { help::OpenProgramHelp(); });
}

void CWebDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Show events can come more than once; without the flag a second one would rebuild the list and
  // drop the user's ticks.
  if (!initialised_) InitDialog();
}

void CWebDlg::InitDialog() {
  initialised_ = true;
  groups_->clear();
  // With no current group this stays null, which matches no item, so the list starts with nothing
  // ticked.
  const fGroup* cur = dm_ && dm_->pSysParameter ? dm_->pSysParameter->pCurGroup : nullptr;
  for (fGroup* g = dm_ ? dm_->GroupHead : nullptr; g; g = g->next) {
    auto* item = new QListWidgetItem(Q(g->name), groups_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(g == cur ? Qt::Checked : Qt::Unchecked);
    // The pointer is stored as void* and must be read back as exactly that type, as OnSiteChanged
    // and OnOK do.
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(g)));
    if (g == cur) groups_->setCurrentItem(item);
  }
  // m_nSite must be 0 to 2 here, since button() returns null for an unknown id.
  sites_->button(m_nSite)->setChecked(true);
  modes_[m_nMode == 1 ? 1 : 0]->setChecked(true);
  ranking_->setChecked(bRanking > 0);
  showToop_->setChecked(bShowToop > 0);
  schedule_->setChecked(bSchedule > 0);
  // setChecked does not emit idClicked, so the mode texts and enabled states have to be set by a
  // direct call.
  OnSiteChanged();
}

void CWebDlg::readControls() {
  // checkedId() is -1 when no button is checked; that counts as site 0.
  m_nSite = sites_->checkedId() < 0 ? 0 : sites_->checkedId();
  m_nMode = modes_[1]->isChecked() ? 1 : 0;
  bRanking = ranking_->isChecked() ? 1 : 0;
  bShowToop = showToop_->isChecked() ? 1 : 0;
  bSchedule = schedule_->isChecked() ? 1 : 0;
}

void CWebDlg::OnSiteChanged() {
  // Must come first: the code below decides by m_nSite, which still holds the previous choice
  // until the controls are read.
  readControls();
  const std::vector<std::string> texts = StringItems(IDS_WEB_MODES);
  const bool platform = m_nSite == 2;
  // The mode texts lie in pairs: the platform uses items 0 and 1, both outside sites items 2 and
  // 3. A missing item leaves its button blank.
  const size_t first = platform ? 0 : 2;
  for (size_t i = 0; i < 2; ++i) modes_[i]->setText(first + i < texts.size() ? Q(texts[first + i]) : QString());
  // showToop_ is not in this list and stays enabled, as the sender of site 0 is also given
  // bShowToop.
  for (QWidget* w : {static_cast<QWidget*>(groups_), selectAll_, static_cast<QWidget*>(ranking_),
                     static_cast<QWidget*>(schedule_)})
    w->setEnabled(platform);
  if (!platform) {
    // An outside site takes the current group only.
    const fGroup* cur = dm_ && dm_->pSysParameter ? dm_->pSysParameter->pCurGroup : nullptr;
    // This overwrites the user's ticks, and switching back to the platform does not restore them:
    // only the current group is then ticked.
    for (int i = 0; i < groups_->count(); ++i) {
      QListWidgetItem* item = groups_->item(i);
      item->setCheckState(item->data(Qt::UserRole).value<void*>() == cur ? Qt::Checked : Qt::Unchecked);
    }
  }
}

void CWebDlg::OnSelectAll() {
  for (int i = 0; i < groups_->count(); ++i) groups_->item(i)->setCheckState(Qt::Checked);
}

void CWebDlg::OnOK() {
  readControls();
  // Rebuilt from the ticks on each press, in list order. For an outside site it stays empty,
  // because those senders get the data manager's lists instead.
  m_lstGroups.clear();
  if (m_nSite == 2) {
    for (int i = 0; i < groups_->count(); ++i)
      if (groups_->item(i)->checkState() == Qt::Checked)
        m_lstGroups.push_back(static_cast<fGroup*>(groups_->item(i)->data(Qt::UserRole).value<void*>()));
    if (m_lstGroups.empty()) {
      ui::MessageBox(pf::LoadStr(IDS_WEB_NO_GROUP));
      // Returning without accept() keeps the dialog open for another try.
      return;
    }
  }
  accept();
}

// Call this before the dialog is first shown, because InitDialog copies the members to the
// controls only then. Site and mode are not stored, so they keep the class defaults.
void LoadWebOptions(CWebDlg& dlg) {
  const std::string ini = QorlIni();
  dlg.bShowToop = GetPrivateProfileInt("Web", "bShowToop", 0, ini) > 0 ? 1 : 0;
  dlg.bRanking = GetPrivateProfileInt("Web", "bRanking", 0, ini) > 0 ? 1 : 0;
  dlg.bSchedule = GetPrivateProfileInt("Web", "bSchedule", 1, ini) > 0 ? 1 : 0;
}

void SaveWebOptions(const CWebDlg& dlg) {
  const std::string ini = QorlIni();
  WritePrivateProfileString("Web", "bShowToop", dlg.bShowToop ? "1" : "0", ini);
  WritePrivateProfileString("Web", "bRanking", dlg.bRanking ? "1" : "0", ini);
  WritePrivateProfileString("Web", "bSchedule", dlg.bSchedule ? "1" : "0", ini);
}

void OnPublishEvent(CMainDataSever* dm, QWidget* parent) {
  if (!dm || !dm->pSysParameter) return;
  CWebDlg dlg(dm, parent);
  LoadWebOptions(dlg);
  if (dlg.exec() != QDialog::Accepted) return;
  // Saved before anything is sent, so the choices are kept whatever the sender does, and for
  // outside sites too.
  SaveWebOptions(dlg);
  SysParameter* sys = dm->pSysParameter;
  // The flag is the reverse of the mode: mode 0 passes 1, mode 1 passes 0.
  const int test = dlg.m_nMode == 0 ? 1 : 0;
  switch (dlg.m_nSite) {
    case 0:
      CSendURL(dm).SendDpURL(sys, dm->PlayerHead, dm->TroopHead, dm->PlayerSum, dm->TroopSum, test,
                             dlg.bShowToop);
      break;
    case 1:
      CSendYywqURL().SendDpURL(sys, dm->PlayerHead, dm->TroopHead, dm->PlayerSum, dm->TroopSum, test,
                               dm->GradeHead, &dm->BoutPam, dm->MaxRzs);
      break;
    default: {
      if (dlg.m_nMode == 1) {
        // Resend everything: the change marks start again from nothing.
        dm->SetWebTB("upEvent", 0);
        dm->SetWebTB("RatingPlanrule", 0);
        // Only the ticked groups lose their marks. For a group with id 7 the keys are upGroup_7,
        // upBout_7 and clear_participants_7.
        for (const fGroup* g : dlg.m_lstGroups) {
          dm->SetWebTB(pf::Format("upGroup_%d", g->id), 0);
          dm->SetWebTB(pf::Format("upBout_%d", g->id), 0);
          dm->SetWebTB(pf::Format("clear_participants_%d", g->id), 0);
        }
      }
      PlatformPublish p;
      p.dm = dm;
      p.groups = dlg.m_lstGroups;
      p.bRanking = dlg.bRanking;
      p.bShowToop = dlg.bShowToop;
      p.bSchedule = dlg.bSchedule;
      p.parent = parent;
      // p lives on this stack frame and is passed by reference, so a publisher must be done with
      // it when it returns.
      Publisher()(p);
      dlg.m_lstGroups.clear();
    }
  }
}

// The result tells only that the publisher was called; it returns nothing, so its outcome is not
// known here. The stored options are read but not written back.
bool OfferGroupPublish(CMainDataSever* dm, fGroup* group, const std::string& question,
                       const std::string& caption, bool withSchedule, QWidget* parent) {
  if (!dm || !group) return false;
  if (ui::MessageBox(question, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  const std::string ini = QorlIni();
  PlatformPublish p;
  p.dm = dm;
  p.groups = {group};
  p.bShowToop = GetPrivateProfileInt("Web", "bShowToop", 0, ini) > 0 ? 1 : 0;
  p.bRanking = GetPrivateProfileInt("Web", "bRanking", 0, ini) > 0 ? 1 : 0;
  // Without withSchedule the result is 0 even if the file says 1; with it, a missing key gives 1.
  p.bSchedule = withSchedule ? (GetPrivateProfileInt("Web", "bSchedule", 1, ini) > 0 ? 1 : 0) : 0;
  p.parent = parent;
  Publisher()(p);
  return true;
}
