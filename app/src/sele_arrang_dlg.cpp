/*
 * Runs the two dialogs in which an organiser sets up the pairing of a round. The scheme dialog
 * shows the pairing options, the round's schedule and a tree of preset rules; the rule dialog
 * builds one rule for that tree. Options come from the shared BoutPam, schedule texts from the
 * group's MessList and rules from rules_, which also names the round being paired. On OK the
 * schedule is stored first, then the rules, then the options, and a step that fails keeps the
 * dialog open. RoundTimes carries a schedule between the pickers and its stored text.
 */
#include "sele_arrang_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "datastore/DateBise.h"
#include "helpers.h"
#include "matchedit/MainDataSever.h"
#include "platform/modal.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "round_strings.h"

namespace {

// fromStdString reads the bytes as UTF-8, so text passed in here has to be UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Replaces the whole list. Qt selects item 0 when the first item enters an empty box, so callers
// set the wanted index after this call.
void Fill(QComboBox* box, const std::vector<std::string>& items) {
  box->clear();
  for (const std::string& s : items) box->addItem(Q(s));
}

// Selects `index`, or the first item where the index lies outside the list,
// so that OK never reads an empty selection.
void SelectOrFirst(QComboBox* box, int index) {
  // With three items, index 3 or -1 gives 0 and index 2 stays 2; an empty box gets -1, Qt's
  // "nothing selected".
  box->setCurrentIndex(index >= 0 && index < box->count() ? index : (box->count() ? 0 : -1));
}

// The function-local static is built on first use, so the hook can be set during start-up whatever
// the order of static initialisation.
ArrangeVipHook& vipHook() {
  static ArrangeVipHook h;
  return h;
}

}  // namespace

// An empty hook is allowed: the scheme dialog then disables its advanced button. The dialog looks
// at this once while it is built, so the hook has to be set before that.
void SetArrangeVipHook(ArrangeVipHook hook) { vipHook() = std::move(hook); }
const ArrangeVipHook& GetArrangeVipHook() { return vipHook(); }

// ---- the round's schedule ----

std::string RoundTimes::Text() const {
  // Zero-padded fields, with a semicolon between date, start and end and none at the end; a round
  // from 9:00 to 10:30 ends in ";09:00;10:30". Seconds are dropped. Parse reads this layout back.
  return pf::Format("%04d-%02d-%02d;%02d:%02d;%02d:%02d", date.year(), date.month(), date.day(), start.hour(),
                    start.minute(), end.hour(), end.minute());
}

// Fails only when the text has fewer than three parts, and then leaves out untouched. A part that
// is there but unreadable gets a default instead, so one damaged field doesn't lose the others.
bool RoundTimes::Parse(const std::string& text, const SYSTEMTIME& groupStart, RoundTimes& out) {
  std::vector<std::string> parts;
  size_t from = 0;
  // Empty parts are kept: ";;" yields three empty strings, and a text without a semicolon yields
  // one part. Parts after the third are ignored below.
  for (;;) {
    const size_t at = text.find(';', from);
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  if (parts.size() <= 2) return false;
  int y = 0, m = 0, d = 0;
  // The range tests turn down gross errors, and isValid catches days the month doesn't have, such
  // as 31 in a 30-day month. Either way the group's starting day stands in.
  if (std::sscanf(parts[0].c_str(), "%d-%d-%d", &y, &m, &d) != 3 || y < 1900 || m < 1 || m > 12 || d < 1 || d > 31 ||
      !QDate(y, m, d).isValid())
    out.date = QDate(groupStart.wYear, groupStart.wMonth, groupStart.wDay);
  else
    out.date = QDate(y, m, d);
  // Writes t only on success. Padding isn't required and text after the minutes is ignored, so
  // "9:5" reads as 09:05 and "09:30:15" as 09:30.
  auto readTime = [](const std::string& s, QTime& t) {
    int h = -1, mi = -1;
    if (std::sscanf(s.c_str(), "%d:%d", &h, &mi) != 2 || h < 0 || h > 23 || mi < 0 || mi > 59) return false;
    t = QTime(h, mi);
    return true;
  };
  // The start has to be settled first because the fallback end is counted from it: with both
  // unreadable the round runs from 09:00 to 09:30.
  if (!readTime(parts[1], out.start)) out.start = QTime(9, 0);
  if (!readTime(parts[2], out.end)) out.end = out.start.addSecs(30 * 60);
  return true;
}

// ---- the rule dialog ----

CEditArrang::CEditArrang(player* list, const std::vector<const player*>& leftOut, QWidget* parent) : QDialog(parent) {
  setObjectName("CEditArrang");
  setWindowTitle(Q(pf::LoadStr(IDS_EDIT_RULE_CAPTION)));
  auto* grid = new QGridLayout(this);
  entrantBox_ = new QComboBox(this);
  entrantBox_->setObjectName("1417");
  methodBox_ = new QComboBox(this);
  methodBox_->setObjectName("1418");
  opponentBox_ = new QComboBox(this);
  opponentBox_->setObjectName("1419");
  opponentLabel_ = new QLabel(Q(pf::LoadStr(IDS_EDIT_RULE_OPPONENT)), this);
  opponentLabel_->setObjectName("1421");
  topBox_ = new QCheckBox(Q(pf::LoadStr(IDS_EDIT_RULE_TOP)), this);
  topBox_->setObjectName("1420");
  grid->addWidget(new QLabel(Q(pf::LoadStr(IDS_EDIT_RULE_ENTRANT)), this), 0, 0);
  grid->addWidget(entrantBox_, 0, 1);
  grid->addWidget(new QLabel(Q(pf::LoadStr(IDS_EDIT_RULE_METHOD)), this), 1, 0);
  grid->addWidget(methodBox_, 1, 1);
  grid->addWidget(opponentLabel_, 2, 0);
  grid->addWidget(opponentBox_, 2, 1);
  grid->addWidget(topBox_, 3, 1);
  auto* ok = new QPushButton(Q(pf::LoadStr(IDS_OK_CANCEL_OK)), this);
  ok->setObjectName("1");
  auto* cancel = new QPushButton(Q(pf::LoadStr(IDS_OK_CANCEL_CANCEL)), this);
  cancel->setObjectName("2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 4, 0, 1, 2);
  connect(ok, &QPushButton::clicked, this, &CEditArrang::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Entrants in leftOut are matched by address, not by name or number. Each item carries a bare
  // pointer to its player, so the list must outlive the dialog.
  for (player* p = list; p; p = p->next) {
    if (std::find(leftOut.begin(), leftOut.end(), p) != leftOut.end()) continue;
    const QString text = Q(pf::Format(pf::LoadStr(IDS_EDIT_RULE_ITEM).c_str(), p->name.c_str(), p->number));
    entrantBox_->addItem(text, QVariant::fromValue(static_cast<void*>(p)));
  }
  if (entrantBox_->count()) entrantBox_->setCurrentIndex(0);
  // The order of these items matters: accept() refuses index 0, index 1 asks for an opponent, and
  // OnAddRule turns the index into a rule kind through its table.
  Fill(methodBox_, StringItems(IDS_EDIT_RULE_METHODS));
  methodBox_->setCurrentIndex(0);
  opponentBox_->hide();
  opponentLabel_->hide();
  // Connected after the list is filled and index 0 set, so the handler runs only for later
  // changes; the opponent controls were hidden by hand above for that reason.
  connect(methodBox_, &QComboBox::currentIndexChanged, this, &CEditArrang::methodChanged);
}

// Shows the opponent controls for index 1 only. The opponent list is copied from the entrant list
// the first time it is needed, an empty box meaning "not filled yet"; switching away merely hides
// it, so an opponent already picked is still there on return.
void CEditArrang::methodChanged(int index) {
  const bool forced = index == 1;
  if (forced && opponentBox_->count() == 0) {
    for (int i = 0; i < entrantBox_->count(); ++i)
      opponentBox_->addItem(entrantBox_->itemText(i), entrantBox_->itemData(i));
    if (opponentBox_->count()) opponentBox_->setCurrentIndex(0);
  }
  opponentBox_->setVisible(forced);
  opponentLabel_->setVisible(forced);
}

void CEditArrang::accept() {
  // Without an entrant to choose no rule can be built.
  if (entrantBox_->currentIndex() < 0) {
    reject();
    return;
  }
  const int method = methodBox_->currentIndex();
  // Covers both the first item and -1, no selection.
  if (method <= 0) {
    ui::MessageBox(pf::LoadStr(IDS_EDIT_RULE_NO_METHOD));
    methodBox_->setFocus();
    return;
  }
  player* p = static_cast<player*>(entrantBox_->currentData().value<void*>());
  // The opponent box may still hold a choice from an earlier switch to method 1, so it is read for
  // that method only.
  player* o = method == 1 && opponentBox_->currentIndex() >= 0
                  ? static_cast<player*>(opponentBox_->currentData().value<void*>())
                  : nullptr;
  if (method == 1 && (o == p || !o)) {
    ui::MessageBox(pf::LoadStr(IDS_EDIT_RULE_SAME));
    opponentBox_->setFocus();
    return;
  }
  // The results are written only once every check has passed, so a refused OK leaves them as they
  // were.
  entrant_ = p;
  opponent_ = o;
  method_ = method;
  top_ = topBox_->isChecked();
  QDialog::accept();
}

// ---- the scheme dialog ----

CSeleArrangDlg::CSeleArrangDlg(CMainDataSever* dm, fGroup* group, player* list, PresetList* presets,
                               unsigned char newRound, QWidget* parent)
    : QDialog(parent),
      dm_(dm),
      group_(group),
      list_(list),
      presets_(presets),
      newRound_(newRound != 0),
      rules_(dm, group, list, newRound != 0) {
  // build() has to come first because the later steps write into its controls. fillOptions()
  // already asks rules_ for the round, and the tree is drawn after both rule steps so that it
  // shows their combined result.
  setObjectName("CSeleArrangDlg");
  build();
  fillOptions();
  rules_.Load();
  rules_.AddWithdrawn();
  RefreshTree();
  loadSchedule();
}

CSeleArrangDlg::~CSeleArrangDlg() = default;

// The options, the schedule and the rules all take the round number from rules_, so they can't
// disagree about which round is meant.
int CSeleArrangDlg::PairedRound() const { return rules_.PairedRound(); }

void CSeleArrangDlg::build() {
  auto* top = new QVBoxLayout(this);
  auto* algBox = new QHBoxLayout;
  newAlg_ = new QRadioButton(Q(pf::LoadStr(IDS_SCHEME_NEW_ALGORITHM)), this);
  newAlg_->setObjectName("1090");
  oldAlg_ = new QRadioButton(Q(pf::LoadStr(IDS_SCHEME_OLD_ALGORITHM)), this);
  oldAlg_->setObjectName("1091");
  auto* algGroup = new QButtonGroup(this);
  algGroup->addButton(newAlg_, 0);
  algGroup->addButton(oldAlg_, 1);
  // Checked before idToggled is connected below, so the handler doesn't run for this first state
  // and m_nAlgorithm keeps its initial value.
  newAlg_->setChecked(true);
  algBox->addWidget(newAlg_);
  algBox->addWidget(oldAlg_);
  top->addLayout(algBox);

  auto* grid = new QGridLayout;
  eviteLabel_ = new QLabel(this);
  eviteLabel_->setObjectName("1121");
  evite_ = new QComboBox(this);
  evite_->setObjectName("1120");
  move_ = new QCheckBox(Q(pf::LoadStr(IDS_SCHEME_MOVE)), this);
  move_->setObjectName("1054");
  tcNull_ = new QCheckBox(Q(pf::LoadStr(IDS_SCHEME_TCNULL)), this);
  tcNull_->setObjectName("1074");
  priorityLabel_ = new QLabel(Q(pf::LoadStr(IDS_SCHEME_PRIORITY)), this);
  priorityLabel_->setObjectName("1270");
  priority_ = new QComboBox(this);
  priority_->setObjectName("1055");
  orderLabel_ = new QLabel(Q(pf::LoadStr(IDS_SCHEME_ORDER)), this);
  orderLabel_->setObjectName("1188");
  order_ = new QComboBox(this);
  order_->setObjectName("1056");
  advanced_ = new QPushButton(Q(pf::LoadStr(IDS_ADVANCED)), this);
  advanced_->setObjectName("1149");
  grid->addWidget(eviteLabel_, 0, 0);
  grid->addWidget(evite_, 0, 1);
  grid->addWidget(move_, 0, 2);
  grid->addWidget(tcNull_, 0, 3);
  grid->addWidget(priorityLabel_, 1, 0);
  grid->addWidget(priority_, 1, 1);
  grid->addWidget(orderLabel_, 1, 2);
  grid->addWidget(order_, 1, 3);
  grid->addWidget(advanced_, 2, 3);
  top->addLayout(grid);

  warning_ = new QLabel(Q(pf::LoadStr(IDS_SCHEME_CLEARS_RESULTS)), this);
  warning_->setObjectName("1425");
  warning_->setStyleSheet("color: rgb(255,0,0);");
  top->addWidget(warning_);

  times_ = new QGroupBox(this);
  times_->setObjectName("1495");
  auto* timesLayout = new QHBoxLayout(times_);
  const std::vector<std::string> labels = StringItems(IDS_SCHEME_TIME_LABELS);
  date_ = new QDateEdit(QDate::currentDate(), times_);
  date_->setObjectName("1480");
  date_->setDisplayFormat("yyyy-MM-dd");
  start_ = new QTimeEdit(QTime::currentTime(), times_);
  start_->setObjectName("1481");
  start_->setDisplayFormat("HH:mm");
  end_ = new QTimeEdit(QTime::currentTime(), times_);
  end_->setObjectName("1482");
  end_->setDisplayFormat("HH:mm");
  QWidget* pickers[3] = {date_, start_, end_};
  for (int i = 0; i < 3; ++i) {
    // With fewer labels than pickers, the remaining pickers appear without one.
    if (i < int(labels.size())) timesLayout->addWidget(new QLabel(Q(labels[i]), times_));
    timesLayout->addWidget(pickers[i]);
  }
  top->addWidget(times_);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName("1422");
  tree_->setHeaderHidden(true);
  top->addWidget(tree_);
  auto* ruleButtons = new QHBoxLayout;
  add_ = new QPushButton(Q(pf::LoadStr(IDS_SCHEME_ADD_RULE)), this);
  add_->setObjectName("1164");
  delete_ = new QPushButton(Q(pf::LoadStr(IDS_SCHEME_DELETE_RULE)), this);
  delete_->setObjectName("1005");
  ruleButtons->addWidget(add_);
  ruleButtons->addWidget(delete_);
  ruleButtons->addStretch();
  auto* ok = new QPushButton(Q(pf::LoadStr(IDS_OK_CANCEL_OK)), this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(Q(pf::LoadStr(IDS_OK_CANCEL_CANCEL)), this);
  cancel->setObjectName("2");
  ruleButtons->addWidget(ok);
  ruleButtons->addWidget(cancel);
  top->addLayout(ruleButtons);

  connect(ok, &QPushButton::clicked, this, &CSeleArrangDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CSeleArrangDlg::reject);
  connect(add_, &QPushButton::clicked, this, &CSeleArrangDlg::OnAddRule);
  connect(delete_, &QPushButton::clicked, this, &CSeleArrangDlg::OnDeleteRule);
  connect(advanced_, &QPushButton::clicked, this, &CSeleArrangDlg::OnAdvanced);
  // A switch toggles two buttons, one off and one on; only the "on" report counts. The rule tree
  // and its buttons work only with id 0, and m_nAlgorithm follows at once rather than at OK.
  connect(algGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (!on) return;
    m_nAlgorithm = id;
    tree_->setEnabled(id == 0);
    add_->setEnabled(id == 0);
    delete_->setEnabled(id == 0);
  });
  // Passes the tree position on to rules_. This relies on RefreshTree adding items in the order of
  // Nodes(), so that tree indexes are also rule indexes; -1 stands for a heading with no single
  // rule. The item is null when nothing is current.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item) return;
    QTreeWidgetItem* parent = item->parent();
    if (parent)
      rules_.Select(tree_->indexOfTopLevelItem(parent), parent->indexOfChild(item));
    else
      rules_.Select(tree_->indexOfTopLevelItem(item), -1);
  });
}

void CSeleArrangDlg::fillOptions() {
  const int cur = dm_->CurBout;
  const int paired = PairedRound();
  // Group types 1 and 2 count as team groups here; this picks the label wording and shortens the
  // colour list below.
  const bool team = group_->ToopType == 1 || group_->ToopType == 2;
  setWindowTitle(Q(pf::Format(pf::LoadStr(newRound_ ? IDS_SCHEME_NEW_CAPTION : IDS_SCHEME_REPAIR_CAPTION).c_str(),
                              newRound_ ? cur + 1 : cur)));
  times_->setTitle(Q(pf::LoadStr(newRound_ ? IDS_SCHEME_NEW_TIMES : IDS_SCHEME_CUR_TIMES)));

  const std::vector<std::string> sameTeam = StringItems(IDS_SCHEME_SAME_TEAM);
  if (sameTeam.size() >= 2) eviteLabel_->setText(Q(sameTeam[team ? 1 : 0]));
  const BoutParameter& b = dm_->BoutPam;
  Fill(evite_, StringItems(IDS_SCHEME_EVITE));
  SelectOrFirst(evite_, b.evite);
  move_->setChecked(b.move != 0);
  tcNull_->setChecked(b.tcNull != 0);

  // Hidden boxes keep the check state set above, so accept() writes the stored values back
  // unchanged.
  if (!newRound_ && paired == 1) {
    move_->hide();
    tcNull_->hide();
    advanced_->hide();
  }
  if (newRound_) warning_->hide();
  advanced_->setEnabled(static_cast<bool>(GetArrangeVipHook()));

  Fill(priority_, StringItems(paired == 1 ? IDS_FIRST_METHODS : IDS_LATER_METHODS));
  // For round 2 a stored priority above 2 falls back to the first item: 3 gives 0, while 2 is kept
  // if the list has it.
  SelectOrFirst(priority_, paired == 2 && b.priority > 2 ? 0 : b.priority);

  // Returning before order_ is filled leaves it empty, which accept() takes as a sign to keep the
  // stored order. priority_ is filled already, so its selection is still written back although
  // hidden.
  if (paired != 1 && group_->Match.eventType == 5) {
    // The team-match schedule fixes methods and sides.
    order_->hide();
    orderLabel_->hide();
    priority_->hide();
    priorityLabel_->hide();
    return;
  }
  std::vector<std::string> colours = StringItems(paired == 1 ? IDS_FIRST_COLOURS : IDS_LATER_COLOURS);
  if (team && !colours.empty()) colours.pop_back();
  Fill(order_, colours);
  // Other rounds use the stored order as the index. Round 2 translates it: group type 2 takes 4,
  // otherwise a stored 8 gives 3, a 9 gives 2, and 7 or less gives the group's TowOrder.
  int sel = b.order;
  if (paired == 2) {
    if (group_->ToopType == 2) sel = 4;
    else if (b.order == 8) sel = 3;
    else if (b.order > 8) sel = 2;
    else sel = group_->Match.TowOrder;
  }
  // A team group's shorter list has no item 3 or 4: its round 2 starts
  // from "平衡".
  SelectOrFirst(order_, sel);
}

// Looks for times in three places: this round's own entry, then the previous round's as the base
// for a proposal, and last the current time alone.
void CSeleArrangDlg::loadSchedule() {
  const int paired = PairedRound();
  auto& list = group_->MessList;
  // Rounds count from 1 and list positions from 0, hence round - 1. Round 0, asked for as the
  // predecessor of round 1, a round beyond the list and a null entry all give false.
  auto stored = [&](int round, RoundTimes& t) {
    if (round < 1 || int(list.size()) < round) return false;
    BoutMess* m = *std::next(list.begin(), round - 1);
    return m && RoundTimes::Parse(m->Mess, group_->StartTime, t);
  };
  RoundTimes t;
  // t is used twice: if this round has no entry, it receives the previous round's times, and the
  // proposal is worked out from it before t is overwritten.
  if (!stored(paired, t)) t = DefaultRoundTimes(QDateTime::currentDateTime(), stored(paired - 1, t) ? &t : nullptr);
  date_->setDate(t.date);
  start_->setTime(t.start);
  end_->setTime(t.end);
}

RoundTimes DefaultRoundTimes(const QDateTime& now, const RoundTimes* previous) {
  // Whole minutes: the pickers show no seconds, and the checks must see
  // what the organiser sees.
  const QTime minute(now.time().hour(), now.time().minute());
  QDateTime begin(now.date(), minute);
  // One hour, used without a previous round and also when that round's end isn't after its start.
  qint64 length = 3600;
  if (previous) {
    const QDateTime prevBegin(previous->date, previous->start), prevEnd(previous->date, previous->end);
    if (prevBegin < prevEnd) length = prevBegin.secsTo(prevEnd);
    // At 14:05 with a previous round from 13:00 to 14:30, the length is 90 minutes and the
    // proposal is 14:30 to 16:00. A previous round that is already over leaves the start at the
    // current minute.
    if (prevEnd > begin) begin = prevEnd;
  }
  // A round runs within one day: one that would pass midnight starts the
  // next morning.
  if (begin.addSecs(length).date() != begin.date()) begin = QDateTime(begin.date().addDays(1), QTime(9, 0));
  // An end at exactly midnight already counts as the next day: 90 minutes from 22:30 become 09:00
  // to 10:30 the next morning. One date therefore serves both start and end.
  return RoundTimes{begin.date(), begin.time(), begin.addSecs(length).time()};
}

// Checks the times, settles an overlap with the previous round, then writes the entry and saves
// it. False means that nothing was stored and the dialog should stay open.
bool CSeleArrangDlg::storeSchedule() {
  const int paired = PairedRound();
  const QDateTime begin(date_->date(), start_->time());
  const QDateTime end(date_->date(), end_->time());
  const std::string caption = pf::LoadStr(IDS_SCHEME_TIMES_CAPTION);
  // Both ends share one date, so an end at or before the start is refused, equal times included.
  if (!(begin < end)) {
    ui::MessageBox(pf::LoadStr(IDS_SCHEME_END_BEFORE_START), caption);
    end_->setFocus();
    return false;
  }
  auto& list = group_->MessList;
  // The previous round sits at index paired - 2: for round 3 that is entry 1, round 2. The check
  // begins with round 3.
  if (paired >= 3 && int(list.size()) >= paired - 1) {
    BoutMess* prev = *std::next(list.begin(), paired - 2);
    RoundTimes last;
    if (prev && RoundTimes::Parse(prev->Mess, group_->StartTime, last) && QDateTime(last.date, last.end) > begin) {
      const QDate d = last.date;
      const QTime e = last.end;
      const std::string ask =
          pf::Format(pf::LoadStr(IDS_SCHEME_OVERLAP_ASK).c_str(), d.year(), d.month(), d.day(), e.hour(), e.minute(),
                     begin.date().year(), begin.date().month(), begin.date().day(), begin.time().hour(),
                     begin.time().minute());
      // A close request while the question is open is ignored: the answer
      // alone decides whether the round is paired with these settings.
      if (ui::AskOnClose(this, [&] { return ui::MessageBox(ask, caption, MB_OKCANCEL | MB_ICONQUESTION); }) != IDOK)
        return false;
      // On OK the previous round is cut to end where this one starts: 13:00 to 15:00 becomes 13:00
      // to 14:30 when the new round starts at 14:30. It also takes the date picked here, and is
      // saved at once.
      RoundTimes moved{date_->date(), last.start, start_->time()};
      prev->Mess = moved.Text();
      dm_->SaveButConteTime(prev, group_->id);
    }
  }
  // Rounds without a schedule keep their place in the list, so entry n stays
  // round n + 1.
  while (int(list.size()) < paired) {
    // With one entry and round 3 to pair, this adds rounds 2 and 3, numbered from the list size
    // before each is added. Only the paired round is saved below; the filler entries stay in
    // memory.
    auto* e = new BoutMess;
    e->Group = group_->id;
    e->Bout = static_cast<unsigned char>(list.size() + 1);
    list.AddTail(e);
  }
  BoutMess* mine = *std::next(list.begin(), paired - 1);
  mine->Bout = static_cast<unsigned char>(paired);
  mine->Mess = RoundTimes{date_->date(), start_->time(), end_->time()}.Text();
  dm_->SaveButConteTime(mine, group_->id);
  return true;
}

void CSeleArrangDlg::RefreshTree() {
  // clear() and setCurrentItem() would otherwise report a changed current item, and the handler in
  // build() would alter the selection in rules_ while it is being read here.
  QSignalBlocker block(tree_);
  tree_->clear();
  QTreeWidgetItem* current = nullptr;
  const auto& nodes = rules_.Nodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    auto* top = new QTreeWidgetItem(tree_, QStringList(Q(CPresetRules::KindTitle(nodes[i].kind))));
    top->setData(0, Qt::UserRole, nodes[i].kind);
    // A negative rule index means that the heading itself is selected.
    if (rules_.Selected().node == int(i) && rules_.Selected().rule < 0) current = top;
    for (size_t k = 0; k < nodes[i].rules.size(); ++k) {
      auto* child = new QTreeWidgetItem(top, QStringList(Q(CPresetRules::Text(*nodes[i].rules[k]))));
      if (rules_.Selected().node == int(i) && rules_.Selected().rule == int(k)) current = child;
    }
  }
  tree_->expandAll();
  if (current) {
    tree_->setCurrentItem(current);
    tree_->setFocus();
  }
}

// Entrants who already have a withdrawn rule are offered neither as entrant nor as opponent, since
// the opponent list is copied from the entrant list.
void CSeleArrangDlg::OnAddRule() {
  std::vector<const player*> out;
  for (const auto& node : rules_.Nodes())
    if (node.kind == Prefabricate::Withdrawn)
      for (const auto& r : node.rules) out.push_back(r->pFirst);
  CEditArrang dlg(list_, out, this);
  if (dlg.exec() != QDialog::Accepted || !dlg.Entrant()) return;
  // Indexed by the method's position in the rule dialog, so the two orders have to match. Slot 0
  // is a filler, as that dialog doesn't accept method 0.
  static const int kinds[4] = {0, Prefabricate::Forced, Prefabricate::PreferredBye, Prefabricate::Withdrawn};
  auto r = std::make_unique<PresetRule>();
  r->type = kinds[std::clamp(dlg.Method(), 0, 3)];
  r->pFirst = dlg.Entrant();
  r->pSecond = r->type == Prefabricate::Forced ? dlg.Opponent() : nullptr;
  r->bSeatH = dlg.TopTable() ? 1 : 0;
  // Ownership passes to rules_ here; the tree holds only text and positions, so it is rebuilt
  // afterwards.
  rules_.Add(std::move(r));
  RefreshTree();
}

// Acts on the selection that the tree's handler last passed to rules_. The rebuild is needed
// because the positions of the remaining rules may have moved.
void CSeleArrangDlg::OnDeleteRule() {
  rules_.DeleteSelected();
  RefreshTree();
}

// The hook works on a copy of the group's values, and false drops the copy. Accepted values go to
// the group and the database right away, so cancelling the scheme dialog later doesn't take them
// back.
void CSeleArrangDlg::OnAdvanced() {
  const ArrangeVipHook& hook = GetArrangeVipHook();
  if (!hook) return;
  fGroup* g = group_;
  ArrangeVipValues v;
  v.bTowXh = g->bTowXh;
  v.bNullDn = g->bNullDn;
  v.bOnly = g->bOnly;
  v.bArrangeLj = g->bArrangeLj;
  v.bArrangeLy = g->bArrangeLy;
  v.xhBalance = g->Match.xhBalance;
  v.TowOrder = g->Match.TowOrder;
  v.bTowHighXh = g->Match.bTowHighXh;
  v.bWaiverCp = g->Match.bWaiverCp;
  v.bUpXhys = g->Match.bUpXhys;
  // Values outside 1 to 200 become 1, in the group itself and not just in the copy.
  if (g->Match.HighCHRound <= 0 || g->Match.HighCHRound > 200) g->Match.HighCHRound = 1;
  v.HighCHRound = g->Match.HighCHRound;
  if (!hook(PairedRound(), v, this)) return;
  g->bTowXh = static_cast<BYTE>(v.bTowXh);
  // This flag and bOnly are stored as -1 or 0 whatever non-zero value comes back; the statement
  // below therefore takes these two from the group and the others from the copy.
  g->bNullDn = v.bNullDn ? -1 : 0;
  g->bOnly = v.bOnly ? -1 : 0;
  g->bArrangeLj = static_cast<BYTE>(v.bArrangeLj);
  g->bArrangeLy = static_cast<BYTE>(v.bArrangeLy);
  g->Match.xhBalance = static_cast<BYTE>(v.xhBalance);
  g->Match.TowOrder = static_cast<BYTE>(v.TowOrder);
  g->Match.bTowHighXh = v.bTowHighXh;
  g->Match.bWaiverCp = v.bWaiverCp;
  g->Match.bUpXhys = v.bUpXhys;
  g->Match.HighCHRound = v.HighCHRound;
  // Without a database the changes stay in memory. The values must be listed in the order of the
  // question marks, with the group's id last.
  if (CDateBise* db = dm_->pDateBise) {
    db->ExecuteSql("UPDATE [Group] SET [bTowXh]=?,[bNullDn]=?,[bOnly]=?,[bArrangeLj]=?,[bArrangeLy]=? WHERE((id=?))",
                   {v.bTowXh, g->bNullDn, g->bOnly, v.bArrangeLj, v.bArrangeLy, g->id});
    db->ExecuteSql(
        "UPDATE [GroupParameter] SET [xhBalance]=?,[TowOrder]=?,[bTowHighXh]=?,[bWaiverCp]=?,[bUpXhys]=?,"
        "[HighCHRound]=? WHERE(([Group]=?))",
        {v.xhBalance, v.TowOrder, v.bTowHighXh, v.bWaiverCp, v.bUpXhys, v.HighCHRound, g->id});
  }
}

// Does nothing while the overlap question is open, so a second OK can't run the steps twice. The
// options are written last, once schedule and rules are stored; a schedule already saved stays
// saved if the rules then fail.
void CSeleArrangDlg::accept() {
  if (ui::AskingOnClose(this)) return;
  if (!storeSchedule()) return;
  // Rules that cannot be stored would pair the round without them, the
  // withdrawn entrants included: the database layer has said why, and the
  // dialog stays open.
  if (!rules_.Save(*presets_)) return;
  // A reference to the shared parameters, so the assignments below take effect in memory before
  // SaveBoutParameter is called.
  BoutParameter& b = dm_->BoutPam;
  // With nothing selected the index is -1, which would turn into 255 in an unsigned char; max
  // makes it 0.
  b.evite = static_cast<unsigned char>(std::max(0, evite_->currentIndex()));
  b.move = move_->isChecked() ? 1 : 0;
  b.tcNull = tcNull_->isChecked() ? 1 : 0;
  // An empty box means that fillOptions() left the colours out, and the stored order is kept.
  if (order_->count() > 0 && order_->currentIndex() >= 0) b.order = order_->currentIndex();
  if (priority_->currentIndex() >= 0) b.priority = static_cast<unsigned char>(priority_->currentIndex());
  dm_->SaveBoutParameter(group_->id, PairedRound(), b);
  QDialog::accept();
}

// Drops the pending rule changes before closing. While the overlap question is open the request is
// ignored, because storeSchedule() is still waiting for its answer.
void CSeleArrangDlg::reject() {
  if (ui::AskingOnClose(this)) return;
  rules_.Discard();
  QDialog::reject();
}
