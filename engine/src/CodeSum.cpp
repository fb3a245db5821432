/*
 * Gives the players their starting numbers by random draw, by entry order or by a sorted list of
 * criteria, with seeds mixed in, spread out or put in front. The dialog collects the user's
 * choice, PardonCode() passes it to Apply(), and Apply() runs the matching method, which writes
 * player::number. The methods share pCodeHead, a chain of nodes pointing at the players, which is
 * rebuilt on each run. It is freed at the end except when teams are to be formed: then no numbers
 * are written and the shuffled chain itself is the result.
 */
#include "engine/CodeSum.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

#include "engine/Pairing.h"
#include "matchedit/EditHooks.h"
#include "matchedit/levels.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/random.h"
#include "platform/strings.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::vector<std::string> Names(const std::string& text) {
  std::vector<std::string> out;
  SplitString(out, text, ';');
  return out;
}

// The criteria the draw can order by (string 228) and those chosen first.
constexpr int kStrCriteriaNames = 228, kStrDefaultCriteria = 229;

QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }

// A criterion's place in the list, its name given in either language: the
// chosen list is kept in the settings file and read again after the
// language changed. -1 for a name the list does not have.
int CriterionIndex(const std::string& name) {
  for (pf::Lang lang : {pf::Lang::Simplified, pf::Lang::Traditional}) {
    const std::vector<std::string> list = Names(pf::LoadStr(kStrCriteriaNames, lang));
    const auto it = std::find(list.begin(), list.end(), name);
    if (it != list.end()) return static_cast<int>(it - list.begin());
  }
  return -1;
}

// The name in the program's language of a criterion named in either.
std::string CriterionName(const std::string& name) {
  const std::vector<std::string> list = Names(pf::LoadStr(kStrCriteriaNames));
  const int i = CriterionIndex(name);
  return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : name;
}

// Both helpers return a negative value when a comes first: Cmp() puts the smaller text in front,
// Higher() the larger number.
int Cmp(const std::string& a, const std::string& b) { return a < b ? -1 : (b < a ? 1 : 0); }
int Higher(double a, double b) { return a > b ? -1 : (a < b ? 1 : 0); }

}  // namespace

CCodeSum::CCodeSum() : NoTeamText(pairing::NoTeamText()) {}

CCodeSum::~CCodeSum() = default;

// Without an argument, or given the head, this frees the object's own chain and resets pCodeHead.
// Any other chain is freed without touching pCodeHead. The nodes go, the players stay.
void CCodeSum::delePlarGroup(Codeplayer* chain) {
  const bool own = chain == nullptr || chain == pCodeHead;
  if (!chain) chain = pCodeHead;
  while (chain) {
    Codeplayer* n = chain->next;
    delete chain;
    chain = n;
  }
  if (own) pCodeHead = nullptr;
}

// Frees the previous chain first, so order must not depend on its nodes. An empty order leaves
// pCodeHead null and CodeSum 0.
void CCodeSum::SetChain(const std::vector<player*>& order) {
  delePlarGroup();
  Codeplayer* tail = nullptr;
  for (player* p : order) {
    auto* c = new Codeplayer;
    c->pPlayer = p;
    c->prev = tail;
    if (tail) tail->next = c; else pCodeHead = c;
    tail = c;
  }
  CodeSum = static_cast<int>(order.size());
}

std::vector<player*> CCodeSum::WorkChain(player* list) {
  std::vector<player*> chain;
  // The list ends at a null pointer or at the first negative id, whichever comes first; players
  // behind such an entry are not numbered.
  for (player* p = list; p && p->id >= 0; p = p->next) chain.push_back(p);
  std::stable_sort(chain.begin(), chain.end(), [](const player* a, const player* b) { return a->id < b->id; });
  SetChain(chain);
  SeedSum = static_cast<int>(std::count_if(chain.begin(), chain.end(), [](const player* p) { return p->bSeeds != 0; }));
  return chain;
}

int CCodeSum::CompareByCriteria(const player* a, const player* b, const std::vector<std::string>& criteria) {
  for (const std::string& c : criteria) {
    int r = 0;
    // The case numbers are positions in string 228, so reordering that string changes what each
    // name sorts by. An unknown name gives -1 and counts as a tie, which leaves the decision to
    // the next criterion.
    switch (CriterionIndex(c)) {
      case 0: r = Higher(a->IRating, b->IRating); break;
      case 1: r = Cmp(a->troop, b->troop); break;
      // Marks are compared only when both players have a level; otherwise the RRating texts
      // decide.
      case 2: r = a->pLevel && b->pLevel ? Higher(a->pLevel->Mark, b->pLevel->Mark) : Cmp(a->RRating, b->RRating); break;
      case 3: r = Cmp(a->name, b->name); break;
      case 4: r = (a->sex == 0) == (b->sex == 0) ? 0 : (a->sex == 0 ? -1 : 1); break;
      case 5: r = Cmp(a->Native, b->Native); break;
      case 6: r = Cmp(a->IDNumber, b->IDNumber); break;
      case 7: r = Cmp(a->TEL, b->TEL); break;
      case 8: r = Higher(a->Auxiliary, b->Auxiliary); break;
      default: break;
    }
    if (r != 0) return r;
  }
  return 0;
}

// Numbers the chain from 1 without gaps. seedOption 2 puts the seeds first, 1 spreads them among
// the others, and any other value ignores them. Seeds keep their chain order among themselves.
void CCodeSum::NumberWithSeeds(const std::vector<player*>& chain, int seedOption, bool byCriteria) {
  const int n = static_cast<int>(chain.size());
  const int s = static_cast<int>(std::count_if(chain.begin(), chain.end(), [](const player* p) { return p->bSeeds != 0; }));
  std::vector<bool> done(chain.size(), false);
  int b = 1;
  if (seedOption == 2) {
    for (size_t i = 0; i < chain.size(); ++i)
      if (chain[i]->bSeeds) {
        chain[i]->number = b++;
        done[i] = true;
      }
  }
  if (seedOption == 1 && s > 0) {
    // d is the distance between seeds and t the next place due for one. Without criteria, n = 8
    // and s = 2 give d = 4 and t = 2, then 6, so the seeds receive numbers 2 and 6.
    const double d = static_cast<double>(n) / (byCriteria ? s + 1 : s);
    double t = d * 0.5;
    size_t nextSeed = 0;
    for (size_t i = 0; i < chain.size(); ++i) {
      if (chain[i]->bSeeds) continue;
      chain[i]->number = b;
      done[i] = true;
      while (nextSeed < chain.size() && (!chain[nextSeed]->bSeeds || done[nextSeed])) ++nextSeed;
      // b has just gone to a non-seed, so b + 1 is the next free number. Once it reaches t, the
      // next waiting seed takes it and b moves on by two.
      if (nextSeed < chain.size() && b + 1 >= static_cast<int>(t)) {
        chain[nextSeed]->number = b + 1;
        done[nextSeed] = true;
        t += d;
        b += 2;
      } else {
        ++b;
      }
    }
  } else {
    for (size_t i = 0; i < chain.size(); ++i)
      if (!done[i]) {
        chain[i]->number = b++;
        done[i] = true;
      }
  }
  // Seeds still waiting when the non-seeds run out, or when there were none, take the remaining
  // numbers at the end.
  for (size_t i = 0; i < chain.size(); ++i)
    if (!done[i]) chain[i]->number = b++;
}

void CCodeSum::SequencePlarGroup(int seedOption) {
  NumberWithSeeds(WorkChain(pList), seedOption, false);
}

void CCodeSum::DjfPlarGroup(int seedOption, const std::string& criteria) {
  const std::vector<std::string> names = Names(criteria);
  std::vector<player*> chain;
  for (player* p = pList; p && p->id >= 0; p = p->next) {
    // Each player goes in front of the first one he strictly outranks, so ties keep their list
    // order. Unlike std::sort, this scan does not require a consistent ordering, and criterion 2
    // compares some pairs by Mark and others by RRating.
    auto it = std::find_if(chain.begin(), chain.end(),
                           [&](const player* q) { return CompareByCriteria(p, q, names) < 0; });
    chain.insert(it, p);
  }
  SetChain(chain);
  NumberWithSeeds(chain, seedOption, true);
}

// Builds the numbering as the sequence drawn, one random player at a time, and turns positions
// into numbers only at the end. With seedOption 0 the seeds are drawn like everybody else;
// otherwise the loop draws the non-seeds and placeSeed() adds the seeds.
void CCodeSum::SjPlayGroup(int seedOption, int sameTeam) {
  const std::vector<player*> chain = WorkChain(pList);
  const int n = static_cast<int>(chain.size());
  const int s = SeedSum;
  const int draws = seedOption == 0 ? n : n - s;
  const double d = s > 0 ? static_cast<double>(n) / s : 0.0;
  double t = d * 0.5;
  int c = 1;
  std::string prevTeam;
  std::vector<bool> placed(chain.size(), false);
  std::vector<player*> drawn;
  // Players without a team never clash, not even with one another.
  auto freeTeam = [&](const std::string& team, const std::string& other) {
    return team == NoTeamText || team != other;
  };
  // Picks a random unplaced seed without looking at its team, and returns false once none is left,
  // which ends the loop for seedOption 2.
  auto placeSeed = [&](bool front) {
    std::vector<size_t> seeds;
    for (size_t i = 0; i < chain.size(); ++i)
      if (chain[i]->bSeeds && !placed[i]) seeds.push_back(i);
    if (seeds.empty()) return false;
    const size_t i = seeds[static_cast<size_t>(pf::RandomInt(static_cast<int>(seeds.size())))];
    placed[i] = true;
    if (front) drawn.insert(drawn.begin(), chain[i]);
    else drawn.push_back(chain[i]);
    return true;
  };

  for (int k = 0; k < draws; ++k) {
    // Each pass places exactly one candidate, so cands holds draws - k entries and r is meant as
    // an index into it.
    const int r = pf::RandomInt(draws - k);
    std::vector<size_t> cands;
    for (size_t i = 0; i < chain.size(); ++i)
      if (!placed[i] && (seedOption == 0 || !chain[i]->bSeeds)) cands.push_back(i);
    auto ok = [&](size_t i) { return !sameTeam || freeTeam(chain[i]->troop, prevTeam); };
    // Keeping clubs apart, a draw must also leave the rest arrangeable: no
    // club may hold more than half of those left (and the club just drawn
    // not half of an even rest), else the last draws would put clubmates
    // side by side although another order existed.
    std::map<std::string, int> clubs;
    if (sameTeam)
      for (size_t i : cands)
        if (chain[i]->troop != NoTeamText) ++clubs[chain[i]->troop];
    auto leavesChoice = [&](size_t i) {
      if (!sameTeam) return true;
      // Say three of X and two of Y are left. Drawing Y leaves rest 4 with three X, over the limit
      // of (4 + 1) / 2 = 2, so it is refused. Drawing X leaves two of each, within both limits,
      // and X Y X Y X remains possible.
      const int rest = static_cast<int>(cands.size()) - 1;
      for (const auto& [club, count] : clubs) {
        const int n = count - (club == chain[i]->troop ? 1 : 0);
        if (club == chain[i]->troop ? n > rest / 2 : n > (rest + 1) / 2) return false;
      }
      return true;
    };
    // chain.size() stands for "nobody found yet".
    size_t pick = chain.size();
    // The first pass asks for a different team and an arrangeable rest; the second drops the
    // look-ahead. Both search from r upwards and then from the beginning, so without the team rule
    // the candidate at r is taken at once.
    for (int pass = 0; pass < 2 && pick == chain.size(); ++pass) {
      auto good = [&](size_t i) { return ok(i) && (pass == 1 || leavesChoice(i)); };
      for (size_t j = static_cast<size_t>(r); j < cands.size() && pick == chain.size(); ++j)
        if (good(cands[j])) pick = cands[j];
      for (size_t j = 0; j < cands.size() && pick == chain.size(); ++j)
        if (good(cands[j])) pick = cands[j];
    }
    player* next = nullptr;
    if (pick != chain.size()) {
      placed[pick] = true;
      next = chain[pick];
    } else {
      // Every one left is of the last club: put the first of them in an
      // earlier place where it sits between other clubs, and draw the one
      // that stood there now.
      player* first = chain[cands.front()];
      placed[cands.front()] = true;
      next = first;
      for (size_t i = 0; i < drawn.size(); ++i) {
        // The player moved out must differ from the last one drawn, as he goes to the end, and
        // first must fit his old neighbours. With A, B, C drawn and another C left, C replaces A
        // and the sequence becomes C, B, C, A. If no place fits, first is simply drawn next to his
        // clubmate.
        const bool fits = freeTeam(drawn[i]->troop, prevTeam) &&
                          (i == 0 || freeTeam(drawn[i - 1]->troop, first->troop)) &&
                          (i + 1 >= drawn.size() || freeTeam(drawn[i + 1]->troop, first->troop)) &&
                          freeTeam(drawn[i]->troop, first->troop);
        if (fits) {
          next = drawn[i];
          drawn[i] = first;
          break;
        }
      }
    }
    drawn.push_back(next);
    prevTeam = next->troop;
    if (seedOption == 1) {
      // c is the number the next player will get. With n = 8 and s = 2, t is 2 and then 6, so
      // seeds come in at places 2 and 6, as in NumberWithSeeds().
      ++c;
      if (s > 0 && c >= static_cast<int>(t) && placeSeed(false)) {
        // The next draw has to keep clear of the seed's team, not of the player before the seed.
        prevTeam = drawn.back()->troop;
        ++c;
        t += d;
      }
    }
  }
  if (seedOption == 2)
    while (placeSeed(true)) {
    }
  // Seeds that the spreading did not reach go to the front; with seedOption 0 or 2 nobody is left
  // by now.
  for (size_t i = 0; i < chain.size(); ++i)
    if (!placed[i]) {
      placed[i] = true;
      drawn.insert(drawn.begin(), chain[i]);
    }
  int number = 1;
  for (player* p : drawn) p->number = number++;
}

// Shuffles pTeamPlayers by drawing one at a time until the chain is empty. The order is kept in
// pCodeHead only; player::number is not changed.
void CCodeSum::SjTeamUp() {
  std::vector<player*> chain;
  for (player* p = pTeamPlayers; p && p->id >= 0; p = p->next) chain.push_back(p);
  std::stable_sort(chain.begin(), chain.end(), [](const player* a, const player* b) { return a->id < b->id; });
  std::vector<player*> order;
  while (!chain.empty()) {
    const int r = pf::RandomInt(static_cast<int>(chain.size()));
    order.push_back(chain[static_cast<size_t>(r)]);
    chain.erase(chain.begin() + r);
  }
  SetChain(order);
}

// Returns 1 on each path. seedsFirst wins if both seed flags are set.
int CCodeSum::Apply(player* list, const Choice& choice, short BpType, short ToopType, player* players) {
  pList = list;
  pTeamPlayers = players;
  CodeMethod = choice.method;
  const int seedOption = choice.seedsFirst ? 2 : (choice.seedSpread ? 1 : 0);
  switch (choice.method) {
    case 0:
      SjPlayGroup(seedOption, choice.sameTeamApart ? 1 : 0);
      break;
    case 1:
      SequencePlarGroup(seedOption);
      break;
    default:
      if (ToopType == 2 || BpType == 6) {
        SjTeamUp();
        return 1;  // the caller forms the teams from pCodeHead and frees it
      }
      DjfPlarGroup(seedOption, choice.criteria);
      break;
  }
  // The numbers are already in the players, so the chain is no longer needed.
  delePlarGroup();
  return 1;
}

int CCodeSum::PardonCode(player* list, int, short BpType, short ToopType, player* players) {
  pList = list;
  pTeamPlayers = players;
  // The dialog takes ToopType before BpType, the reverse of Apply(). Both are short, so the
  // compiler would not notice a swap. Returning 0 means the user cancelled and nothing was
  // numbered.
  CCodeSeleDlg dlg(ToopType, BpType);
  if (dlg.exec() != QDialog::Accepted) return 0;
  return Apply(list, dlg.Choice(), BpType, ToopType, players);
}

// ---- dialog ----

std::string CCodeSeleDlg::SettingsFile() { return pf::JoinPath(GetDocumentsDir(), "qorl.ini"); }

CCodeSeleDlg::CCodeSeleDlg(short ToopType, short BpType, QWidget* parent)
    : QDialog(parent), toopType_(ToopType), bpType_(BpType) {
  setWindowTitle(S(70902));
  setObjectName("CCodeSeleDlg");
  teamForming_ = ToopType == 2 || BpType == 6;
  // The default criteria apply only while the settings file has no entry.
  chosen_ = GetPrivateProfileString("namePs", "psList", pf::LoadStr(kStrDefaultCriteria), SettingsFile(), 100);

  auto named = [](auto* w, const char* name) {
    w->setObjectName(name);
    return w;
  };
  random_ = named(new QRadioButton(S(70903)), kRandom);
  entry_ = named(new QRadioButton(S(70904)), kEntryOrder);
  criteria_ = named(new QRadioButton(S(70905)), kCriteria);
  auto* methods = new QButtonGroup(this);
  methods->addButton(random_, 0);
  methods->addButton(entry_, 1);
  methods->addButton(criteria_, 2);
  random_->setChecked(true);
  spread_ = named(new QCheckBox(S(70906)), kSeedSpread);
  first_ = named(new QCheckBox(S(70907)), kSeedsFirst);
  sameTeam_ = named(new QCheckBox(S(70908)), kSameTeam);
  available_ = named(new QListWidget, kAvailable);
  chosenList_ = named(new QListWidget, kChosen);
  add_ = named(new QPushButton(QStringLiteral("→")), kAdd);
  remove_ = named(new QPushButton(QStringLiteral("←")), kRemove);
  up_ = named(new QPushButton(QStringLiteral("↑")), kUp);
  down_ = named(new QPushButton(QStringLiteral("↓")), kDown);
  static1_ = named(new QLabel(S(70909)), "static10019");
  static2_ = named(new QLabel(S(70910)), "static10020");
  auto* help = named(new QPushButton(S(41125)), kHelp);
  auto* start = named(new QPushButton(S(70911)), kStart);
  auto* cancel = named(new QPushButton(S(64202)), kCancel);
  auto* warning = new QLabel(S(70912));

  if (ToopType == 1 && BpType != 6) criteria_->hide();
  if (teamForming_) criteria_->setText(S(70913));

  std::vector<std::string> chosenNames;
  // Saved names are translated into the current language before the comparison below; otherwise a
  // criterion saved in the other language would turn up in both lists.
  for (const std::string& name : Names(chosen_)) chosenNames.push_back(CriterionName(name));
  for (const std::string& name : Names(pf::LoadStr(kStrCriteriaNames)))
    if (std::find(chosenNames.begin(), chosenNames.end(), name) == chosenNames.end()) available_->addItem(Q(name));
  for (const std::string& name : chosenNames) chosenList_->addItem(Q(name));
  if (available_->count()) available_->setCurrentRow(0);
  if (chosenList_->count()) chosenList_->setCurrentRow(0);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(warning);
  layout->addWidget(random_);
  layout->addWidget(sameTeam_);
  layout->addWidget(entry_);
  layout->addWidget(criteria_);
  auto* lists = new QGridLayout;
  lists->addWidget(static1_, 0, 0);
  lists->addWidget(static2_, 0, 2);
  lists->addWidget(available_, 1, 0, 4, 1);
  lists->addWidget(add_, 1, 1);
  lists->addWidget(remove_, 2, 1);
  lists->addWidget(up_, 3, 1);
  lists->addWidget(down_, 4, 1);
  lists->addWidget(chosenList_, 1, 2, 4, 1);
  layout->addLayout(lists);
  layout->addWidget(spread_);
  layout->addWidget(first_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(help);
  buttons->addStretch();
  buttons->addWidget(start);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // idClicked comes from clicks, not from setChecked(), hence the explicit Update() at the end of
  // the constructor.
  connect(methods, &QButtonGroup::idClicked, this, [this] { Update(); });
  // Each box clears the other only when it is switched on, so both may be off, and the toggled
  // signal sent by the clearing has no further effect.
  connect(spread_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) first_->setChecked(false);
  });
  connect(first_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) spread_->setChecked(false);
  });
  connect(available_, &QListWidget::currentRowChanged, this, [this] { Update(); });
  connect(chosenList_, &QListWidget::currentRowChanged, this, [this] { Update(); });
  connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
  connect(up_, &QPushButton::clicked, this, [this] { OnMove(-1); });
  connect(down_, &QPushButton::clicked, this, [this] { OnMove(1); });
  connect(start, &QPushButton::clicked, this, [this] { OnStart(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(help, &QPushButton::clicked, this, [] {
    auto& hooks = EditHooks();
    if (hooks.openHelp) hooks.openHelp(pf::JoinPath(GetProgramDir(), "kvexpr.chm"), 200000003);
  });
  Update();
}

// Matches the controls to the chosen method. In team forming the third method is a plain shuffle
// that uses neither criteria nor seeds, so both groups are hidden.
void CCodeSeleDlg::Update() {
  sameTeam_->setEnabled(random_->isChecked());
  QWidget* criteriaControls[] = {static1_, static2_, available_, chosenList_, add_, remove_, up_, down_};
  const bool third = criteria_->isChecked();
  const bool showCriteria = third && !teamForming_;
  for (QWidget* w : criteriaControls) w->setVisible(showCriteria);
  spread_->setVisible(!(third && teamForming_));
  first_->setVisible(!(third && teamForming_));
  if (showCriteria) {
    const int n = chosenList_->count();
    const int row = chosenList_->currentRow();
    add_->setEnabled(available_->count() > 0);
    remove_->setEnabled(n > 0);
    up_->setEnabled(n >= 2 && row > 0);
    down_->setEnabled(n >= 2 && row >= 0 && row < n - 1);
  }
}

void CCodeSeleDlg::OnAdd() {
  const int row = available_->currentRow();
  if (row < 0) return;
  // takeItem() hands over ownership of the item and addItem() passes it to the other list, so
  // nothing has to be deleted here.
  QListWidgetItem* item = available_->takeItem(row);
  chosenList_->addItem(item);
  chosenList_->setCurrentItem(item);
  // Selects the item that moved up into the gap, or the last one if the end of the list was taken.
  if (available_->count()) available_->setCurrentRow(std::min(row, available_->count() - 1));
  Update();
}

void CCodeSeleDlg::OnRemove() {
  const int row = chosenList_->currentRow();
  if (row < 0) return;
  QListWidgetItem* item = chosenList_->takeItem(row);
  available_->addItem(item);
  available_->setCurrentItem(item);
  if (chosenList_->count()) chosenList_->setCurrentRow(std::min(row, chosenList_->count() - 1));
  Update();
}

void CCodeSeleDlg::OnMove(int delta) {
  const int row = chosenList_->currentRow();
  const int to = row + delta;
  if (row < 0 || to < 0 || to >= chosenList_->count()) return;
  QListWidgetItem* item = chosenList_->takeItem(row);
  chosenList_->insertItem(to, item);
  // Taking the item out shifts the selection, so it is set back to the moved entry, which lets
  // repeated clicks carry it further.
  chosenList_->setCurrentRow(to);
  Update();
}

void CCodeSeleDlg::OnStart() {
  std::string text;
  for (int i = 0; i < chosenList_->count(); ++i) text += chosenList_->item(i)->text().toStdString() + ";";
  // Has to be set before accept(), which calls done(), where chosen_ is saved.
  chosen_ = text;
  accept();
}

// Runs for accept and reject alike. After a cancel chosen_ is still the text loaded at the start,
// so edits to the lists are dropped.
void CCodeSeleDlg::done(int r) {
  WritePrivateProfileString("namePs", "psList", chosen_, SettingsFile());
  QDialog::done(r);
}

CCodeSum::Choice CCodeSeleDlg::Choice() const {
  CCodeSum::Choice c;
  c.method = random_->isChecked() ? 0 : (entry_->isChecked() ? 1 : 2);
  c.seedSpread = spread_->isChecked();
  c.seedsFirst = first_->isChecked();
  c.sameTeamApart = sameTeam_->isChecked();
  // Taken from chosen_ and not from the list widget, so it reflects the user's edits only after
  // OnStart().
  c.criteria = chosen_;
  return c;
}
