/*
 * Holds the dialogs opened from the rosters: the match-creation wizard, the Howell settings and
 * the editor for several members at once. Each copies its widgets into plain values when accepted,
 * and the caller reads those afterwards. The wizard's first page picks the system and its options;
 * an optional second page, supplied through registered hooks, receives the round count that
 * follows from that choice. Hooks must therefore be registered before the wizard runs. The member
 * editor pairs each field with a tick, and ApplyTo writes only the ticked fields to a player.
 */
#include "roster_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWizard>

#include "eventsetup/ConteTimeSet.h"
#include "helpers.h"
#include "matchedit/EditHooks.h"
#include "matchedit/levels.h"
#include "matchedit/player.h"
#include "pairboard/EliminateEditDoc.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The order of the entries in the string matters, because Choice() returns the position picked and
// not the text.
void FillFromString(QComboBox* box, int id) {
  std::vector<std::string> items;
  SplitBySemicolon(pf::LoadStr(id), items);
  for (const auto& s : items) box->addItem(Q(s));
}

QComboBox* Combo(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  for (const char* s : items) c->addItem(QString::fromUtf8(s));
  return c;
}
}  // namespace

// ---- the match-creation page ----

CCreateGamePag::CCreateGamePag(int entrantCount, int system, int secondRoundSideRule, bool teamGroup,
                               const MatchEngines& engines, QWidget* parent)
    : QWizardPage(parent), counts_(CreateGameCounts::For(entrantCount, teamGroup)), team_(teamGroup) {
  setObjectName("CCreateGamePag");
  setTitle(QString::fromUtf8("创建比赛"));
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(QString::fromUtf8("请选择比赛方法"), this));
  systems_ = new QButtonGroup(this);
  // The bracket places left without an entrant: 13 entrants in a bracket of 16 leave 3 byes.
  const int byes = counts_.size - entrantCount;
  // The position in this array is the system number, shared with offered, radios_ and the button
  // ids, so the orders must stay the same. System 2 plays two cycles, hence twice the rounds of
  // system 1.
  const QString texts[5] = {
      Q(pf::LoadStr(62460)), Q(pf::Format(pf::LoadStr(62461).c_str(), counts_.d)),
      Q(pf::Format(pf::LoadStr(62463).c_str(), 2 * counts_.d)),
      Q(pf::Format(pf::LoadStr(62486).c_str(), counts_.k, byes)),
      Q(pf::Format(pf::LoadStr(62572).c_str(), counts_.k, byes))};
  const bool offered[5] = {true, counts_.singleOffered, counts_.doubleOffered, counts_.knockoutOffered,
                           counts_.knockoutOffered};
  // A stored system outside 0 to 4 counts as 0 before the entrant count has its say through
  // Fallback.
  int start = counts_.Fallback(system < 0 || system > 4 ? 0 : system);
  for (int i = 0; i < 5; ++i) {
    radios_[i] = new QRadioButton(texts[i], this);
    radios_[i]->setObjectName(QString("system%1").arg(i));
    // A system whose engine has not joined the program is greyed as well.
    radios_[i]->setEnabled(offered[i] && engines.Offers(i));
    // Using the system number as the button id lets checkedId() return the system directly.
    systems_->addButton(radios_[i], i);
    lay->addWidget(radios_[i]);
  }
  // The entrant count may allow the system while its engine is absent; the choice then moves to
  // system 0 so that the page does not open on a greyed button.
  if (!radios_[start]->isEnabled()) start = 0;
  radios_[start]->setChecked(true);

  pointsBox_ = new QWidget(this);
  auto* form = new QFormLayout(pointsBox_);
  evite_ = Combo(pointsBox_, "evite", {"不回避", "回避", "尽量回避"});
  eviteLabel_ = new QLabel(pointsBox_);
  std::vector<std::string> labels;
  SplitBySemicolon(pf::LoadStr(62545), labels);
  // The string holds two captions, the first for individual groups and the second for team groups.
  // A string that is too short gives an empty label.
  const size_t li = team_ ? 1 : 0;
  eviteLabel_->setText(labels.size() > li ? Q(labels[li]) : QString());
  form->addRow(eviteLabel_, evite_);
  principle_ = new QComboBox(pointsBox_);
  principle_->setObjectName("principle");
  FillFromString(principle_, 62449);
  form->addRow(QString::fromUtf8("编排原则"), principle_);
  firstSide_ = new QComboBox(pointsBox_);
  firstSide_->setObjectName("firstSide");
  FillFromString(firstSide_, 62450);
  form->addRow(QString::fromUtf8("首轮先后手"), firstSide_);
  secondSide_ = Combo(pointsBox_, "secondSide", {"平衡", "避三优先平衡", "自然调节(猜先)", "段级位高者让先"});
  // A rule outside 0 to 3 selects the first entry.
  secondSide_->setCurrentIndex(secondRoundSideRule >= 0 && secondRoundSideRule < 4 ? secondRoundSideRule : 0);
  form->addRow(QString::fromUtf8("第二轮起先后手"), secondSide_);
  ratingToPoints_ = new QCheckBox(QString::fromUtf8("按等级称号转换初始积分(适用于McMahon制)"), pointsBox_);
  ratingToPoints_->setObjectName("ratingToPoints");
  form->addRow(ratingToPoints_);
  lay->addWidget(pointsBox_);

  byeLast_ = new QCheckBox(QString::fromUtf8("轮空台置尾"), this);
  byeLast_->setObjectName("byeLast");
  byeLast_->setChecked(true);
  lay->addWidget(byeLast_);
  cycleBox_ = new QWidget(this);
  auto* cyc = new QHBoxLayout(cycleBox_);
  reversed_ = new QRadioButton(QString::fromUtf8("倒排法"), cycleBox_);
  reversed_->setObjectName("cycleReversed");
  repeated_ = new QRadioButton(QString::fromUtf8("顺排法"), cycleBox_);
  repeated_->setObjectName("cycleRepeated");
  reversed_->setChecked(true);
  cyc->addWidget(new QLabel(QString::fromUtf8("第二循环"), cycleBox_));
  cyc->addWidget(reversed_);
  cyc->addWidget(repeated_);
  lay->addWidget(cycleBox_);
  lay->addWidget(new QLabel(QString::fromUtf8("注意:\n系统只支持30轮以下的编排"), this));
  // idClicked reports only clicks by the user, not the setChecked above, so the first layout needs
  // the direct call that follows.
  connect(systems_, &QButtonGroup::idClicked, this, [this](int) { applyVisibility(); });
  applyVisibility();
}

// Shows only the options that belong to the chosen system: points options for 0, the bye table for
// 1 and 2, the order of the second cycle for 2. Systems 3 and 4 show none of them.
void CCreateGamePag::applyVisibility() {
  const int s = systems_->checkedId();
  pointsBox_->setVisible(s == 0);
  ratingToPoints_->setVisible(s == 0 && !team_);
  byeLast_->setVisible(s == 1 || s == 2);
  cycleBox_->setVisible(s == 2);
}

// Reads the controls whether they are visible or not, so secondCycle has a value even for system
// 0. It can be called at any time, and the schedule page relies on that while the wizard is still
// open.
CreateGameChoice CCreateGamePag::Choice() const {
  CreateGameChoice c;
  c.system = systems_->checkedId() < 0 ? 0 : systems_->checkedId();
  c.firstSide = firstSide_->currentIndex();
  c.principle = principle_->currentIndex();
  c.secondCycle = repeated_->isChecked() ? 1 : 0;
  c.evite = evite_->currentIndex();
  c.ratingToPoints = ratingToPoints_->isChecked() ? 1 : 0;
  c.secondSide = secondSide_->currentIndex();
  c.byeLast = byeLast_->isChecked() ? 1 : 0;
  c.knockRounds = counts_.k;
  c.bracket = counts_.size;
  c.rounds = counts_.RoundsFor(c.system);
  return c;
}

// QWizard calls this on Next and on Finish, so going back and changing the system renews the
// stored choice when the user moves on again.
bool CCreateGamePag::validatePage() {
  result_ = Choice();
  return true;
}

namespace {

// The round schedule as the wizard's last page: filled for the round count
// the first page decided, checked and stored on Finish.
class ScheduleWizardPage : public QWizardPage {
 public:
  ScheduleWizardPage(CMainDataSever* dm, fGroup* group, QWidget* parent) : QWizardPage(parent) {
    setObjectName("ScheduleWizardPage");
    setTitle(QString::fromUtf8("赛程安排"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new CConteTimeSet(group, true, dm, this);
    layout->addWidget(page_);
  }
  // The count has to be set before OnSetActive, which then refreshes the page with the new number.
  void SetRounds(int rounds) {
    page_->BoutCount = static_cast<short>(rounds);
    page_->OnSetActive();
  }
  // QWizard calls this before it emits currentIdChanged, so on entry the page is first activated
  // with its earlier count, then again by SetRounds with the decided one.
  void initializePage() override { page_->OnSetActive(); }
  // The wizard stays open on this page unless OnWizardFinish returns 1.
  bool validatePage() override { return page_->OnWizardFinish() == 1; }

 private:
  CConteTimeSet* page_;
};

SchedulePageHooks StandardSchedulePage() {
  SchedulePageHooks h;
  h.make = [](CMainDataSever* dm, fGroup* group, QWidget* parent) -> QWizardPage* {
    // Without a data manager or group there is no schedule to fill; the null makes the wizard run
    // with its first page alone.
    if (!dm || !group) return nullptr;
    return new ScheduleWizardPage(dm, group, parent);
  };
  h.setRounds = [](QWizardPage* page, int rounds) {
    // The cast ignores a page that some other make hook built.
    if (auto* p = dynamic_cast<ScheduleWizardPage*>(page)) p->SetRounds(rounds);
  };
  return h;
}

// A local static is constructed on first use, so registration works however early it happens.
// Until then both hooks are empty and the wizard has no schedule page.
SchedulePageHooks& schedulePage() {
  static SchedulePageHooks hooks;
  return hooks;
}
}  // namespace

// Replaces the whole set, so a hook left empty here is not filled from an earlier registration.
void RegisterSchedulePage(SchedulePageHooks hooks) { schedulePage() = std::move(hooks); }

void RegisterStandardSchedulePage() { schedulePage() = StandardSchedulePage(); }

// The reference c is written only when the wizard is accepted; on cancel it keeps the caller's
// values and the function returns false.
bool RunCreateGameSheet(CreateGameChoice& c, int entrants, int bpType, int towOrder, bool team,
                        QWidget* parent, CMainDataSever* dm, fGroup* group) {
  // The pages are children of this stack object and go away with it, so the result must be copied
  // out before returning.
  QWizard sheet(parent);
  sheet.setObjectName("CreateGameSheet");
  sheet.setWindowTitle(QString::fromUtf8("创建比赛"));
  auto* page = new CCreateGamePag(entrants, bpType, towOrder, team, GetMatchEngines(), &sheet);
  sheet.addPage(page);
  const SchedulePageHooks& hooks = schedulePage();
  if (hooks.make) {
    if (QWizardPage* schedule = hooks.make(dm, group, &sheet)) {
      const int id = sheet.addPage(schedule);
      // id and schedule are captured by value because they go out of scope with this block, while
      // the signal fires later inside exec(). The names taken by reference live until the function
      // returns.
      QObject::connect(&sheet, &QWizard::currentIdChanged, &sheet, [&, id, schedule](int now) {
        if (now != id || !hooks.setRounds) return;
        // This c is a local that hides the function's parameter; the caller's choice stays
        // untouched while the wizard is open.
        const CreateGameChoice c = page->Choice();
        // A double knockout plays a losers' side and a deciding final beyond
        // the winners' rounds: the schedule lists every round it can play.
        const int rounds = c.system == 4 ? CEliminateEditDoc::PlannedRounds(
                                               c.system, group ? group->Match.eventType : 0, static_cast<unsigned>(entrants))
                                         : c.rounds;
        hooks.setRounds(schedule, rounds);
      });
    }
  }
  if (sheet.exec() != QDialog::Accepted) return false;
  c = page->Result();
  return true;
}

// ---- Howell ----

CCreatePkGameSele::CCreatePkGameSele(int dealingMethod, int boardsPerSetIndex, QWidget* parent)
    : QDialog(parent), m_dealing(dealingMethod), m_boards(boardsPerSetIndex) {
  setObjectName("CCreatePkGameSele");
  setWindowTitle(QString::fromUtf8("创建比赛-豪厄尔"));
  auto* form = new QFormLayout(this);
  dealing_ = Combo(this, "dealing", {"常规(轮转法)", "同轮同牌"});
  dealing_->setCurrentIndex(dealingMethod);
  boards_ = new QComboBox(this);
  boards_->setObjectName("boards");
  // Positions start at 0 and the numbers at 1, so m_boards is one less than the boards per round:
  // position 3 stands for 4 boards.
  for (int i = 1; i <= 24; ++i) boards_->addItem(QString::number(i));
  boards_->setCurrentIndex(boardsPerSetIndex);
  form->addRow(QString::fromUtf8("发牌方式"), dealing_);
  form->addRow(QString::fromUtf8("每轮副数"), boards_);
  auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(bb);
}

// Both references carry the starting positions in and the chosen ones out; after Cancel they are
// unchanged.
bool CCreatePkGameSele::Run(int& dealing, int& boardsIndex, QWidget* parent) {
  CCreatePkGameSele dlg(dealing, boardsIndex, parent);
  if (dlg.exec() != QDialog::Accepted) return false;
  dealing = dlg.m_dealing;
  boardsIndex = dlg.m_boards;
  return true;
}

// Reads the boxes before the dialog closes, because Run takes the members and not the widgets.
void CCreatePkGameSele::accept() {
  m_dealing = dealing_->currentIndex();
  m_boards = boards_->currentIndex();
  QDialog::accept();
}

// ---- multi-member edit ----

CEditPlayS::CEditPlayS(int selectedCount, player* teamRecords, rating_ini* ratings, unsigned eventType,
                       QWidget* parent)
    : QDialog(parent) {
  setObjectName("CEditPlayS");
  setWindowTitle(Q(pf::Format("当前选择%d个成员编辑", selectedCount)));
  // Decides which rating entries the title list offers. Event type 2 gives 17, so only entries
  // whose Category is 17 appear; a type outside 1 to 4 gives 15.
  switch (eventType) {
    case 1: m_ratingType = 13; break;
    case 2: m_ratingType = 17; break;
    case 3: m_ratingType = 18; break;
    case 4: m_ratingType = 19; break;
    default: m_ratingType = 15; break;
  }
  auto* form = new QFormLayout(this);
  // Adds one row: a tick and an input that stays disabled until ticked. The object names given
  // here are the keys by which accept() finds the widgets again, so both places must agree.
  auto add = [&](const char* tickName, const char* label, QWidget* input, const char* inputName, bool choice) {
    auto* tick = new QCheckBox(QString::fromUtf8(label), this);
    tick->setObjectName(tickName);
    input->setObjectName(inputName);
    input->setEnabled(false);
    form->addRow(tick, input);
    fields_.push_back({tick, input, choice});
    connect(tick, &QCheckBox::toggled, this, [tick, input, choice](bool on) {
      input->setEnabled(on);
      auto* box = qobject_cast<QComboBox*>(input);
      // A fixed choice jumps to its first entry when ticked, so a ticked field always starts with
      // a valid position, and goes blank when unticked. The other inputs take the focus instead
      // and wait for the user.
      if (choice && box) box->setCurrentIndex(on ? 0 : -1);
      if (!choice && on) input->setFocus();
      if (!choice && !on && box) box->setCurrentIndex(-1);
      (void)tick;
    });
  };
  auto* sex = Combo(this, "sex", {"男", "女"});
  sex->setCurrentIndex(-1);
  add("sexTick", "性  别:", sex, "sex", true);
  add("auxTick", "辅助分:", new QLineEdit("0", this), "aux", false);
  add("ratingTick", "等级分:", new QLineEdit("0", this), "rating", false);
  add("kTick", "K  值:", new QLineEdit("0", this), "k", false);
  add("remarkTick", "备  注:", new QLineEdit(this), "remark", false);
  auto* title = new QComboBox(this);
  for (rating_ini* r = ratings; r; r = r->next)
    if (m_ratingType == 0 || r->Category == m_ratingType) title->addItem(Q(r->Name));
  // Adding the first item to an empty box selects it, so the blank state has to be set after
  // filling.
  title->setCurrentIndex(-1);
  add("titleTick", "称  号:", title, "title", false);
  auto* unit = new QComboBox(this);
  // Editable, so a unit that is not in the team list can be typed in.
  unit->setEditable(true);
  // A record whose name is the single character 0x10 is left out of the list.
  for (player* t = teamRecords; t; t = t->next)
    if (t->name != std::string(1, '\x10')) unit->addItem(Q(t->name));
  unit->setCurrentIndex(-1);
  add("unitTick", "单  位:", unit, "unit", false);
  auto* ranking = Combo(this, "ranking", {"常规", "不参于", "置首"});
  ranking->setCurrentIndex(-1);
  add("rankingTick", "排  名:", ranking, "ranking", true);
  auto* team = Combo(this, "team", {"是", "否"});
  team->setCurrentIndex(-1);
  add("teamTick", "团体成员", team, "team", true);
  auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  bb->setObjectName("buttons");
  connect(bb, &QDialogButtonBox::accepted, this, &CEditPlayS::accept);
  connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(bb);
}

// Copies ticks and values into members, so that ApplyTo can run for many players without touching
// the widgets. Values of unticked fields are copied too; the tick decides later whether they
// count.
void CEditPlayS::accept() {
  auto tick = [this](const char* n) { return findChild<QCheckBox*>(n)->isChecked() ? 1 : 0; };
  auto text = [this](const char* n) -> std::string {
    // Tries a line edit of that name first, then a combo box, so one helper serves typed fields
    // and lists. Surrounding blanks are trimmed.
    if (auto* e = findChild<QLineEdit*>(n)) return e->text().trimmed().toStdString();
    if (auto* c = findChild<QComboBox*>(n)) return c->currentText().trimmed().toStdString();
    return {};
  };
  auto index = [this](const char* n) { return findChild<QComboBox*>(n)->currentIndex(); };
  m_sexTick = tick("sexTick");
  m_sex = index("sex");
  m_auxTick = tick("auxTick");
  m_aux = static_cast<float>(pf::ParseDouble(text("aux")));
  m_ratingTick = tick("ratingTick");
  const long long r = pf::ParseInt(text("rating"));
  // A negative number would wrap to a huge unsigned value, so -5 is stored as 0.
  m_rating = r < 0 ? 0u : static_cast<unsigned>(r);
  m_kTick = tick("kTick");
  m_k = static_cast<float>(pf::ParseDouble(text("k")));
  m_remarkTick = tick("remarkTick");
  m_remark = text("remark");
  m_titleTick = tick("titleTick");
  m_title = text("title");
  m_unitTick = tick("unitTick");
  m_unit = text("unit");
  m_rankingTick = tick("rankingTick");
  m_ranking = index("ranking");
  m_teamTick = tick("teamTick");
  m_team = index("team");
  QDialog::accept();
}

// Looks at the members filled by accept(), not at the check boxes, so it reflects the state at the
// time of OK.
bool CEditPlayS::AnyTicked() const {
  return m_sexTick || m_auxTick || m_ratingTick || m_kTick || m_remarkTick || m_titleTick || m_unitTick ||
         m_rankingTick || m_teamTick;
}

// Fields without a tick keep the player's own values. The ranking and title ticks each set two
// members, which have to change together.
void CEditPlayS::ApplyTo(player* p, structLevel* levels) const {
  // The list has 男 first and 女 second, while the player stores 1 and 0: position 0 becomes 1,
  // position 1 becomes 0.
  if (m_sexTick) p->sex = m_sex == 1 ? 0 : 1;
  if (m_unitTick) p->troop = m_unit;
  // Reversed in the same way: 是 at position 0 stores 1, 否 at position 1 stores 0.
  if (m_teamTick) p->bTroop = m_team == 1 ? 0 : 1;
  if (m_remarkTick) p->Native = m_remark;
  if (m_ratingTick) p->IRating = static_cast<float>(m_rating);
  if (m_kTick) p->K = m_k;
  if (m_titleTick) {
    p->RRating = m_title;
    // Cleared first so that an empty title, or one missing from the list, does not leave the
    // pointer on the former level.
    p->pLevel = nullptr;
    if (!m_title.empty())
      for (structLevel* l = levels; l; l = l->next)
        if (l->Title == m_title) {
          // Points into the caller's list without copying, so that list must outlive the player's
          // use of it. The first level with an equal title wins.
          p->pLevel = l;
          break;
        }
  }
  if (m_auxTick) p->Auxiliary = m_aux;
  if (m_rankingTick) {
    // Position 0 clears both members, position 1 sets only bCompos, and position 2 sets only
    // CompH, so a former setting never survives a new choice.
    p->bCompos = m_ranking == 1 ? 1 : 0;
    p->CompH = m_ranking == 2;
  }
}

void OpenRosterHelp() {
  constexpr unsigned long kRosterHelpTopic = 200000000;
  // Does nothing when no help hook is installed, so the help button can be connected regardless.
  if (EditHooks().openHelp) EditHooks().openHelp(pf::JoinPath(GetProgramDir(), "kvexpr.chm"), kRosterHelpTopic);
}
