/*
 * Shows two modal tick lists over a linked chain of entrants and writes the ticks back into the
 * entrants themselves. CNameList is filled by Fill, reordered by SortColumn and applied by accept,
 * which changes the result in each entrant's CurRival; Run ties these steps together and returns
 * the tick count. CTroopSele builds its team tree in the constructor and stores the ticks as flags
 * in its own accept. Both keep bare player pointers from the caller's chain, so that chain must
 * stay alive and unchanged while a dialog is open.
 */
#include "NameList.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "DlgUtil.h"
#include "matchedit/player.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {

// Loads string `id` and cuts it at `sep`. The number of parts depends on the table's text, so
// callers check the size before indexing a fixed part.
std::vector<std::string> Split(int id, char sep) {
  std::vector<std::string> parts;
  SplitString(parts, pf::LoadStr(id), sep);
  return parts;
}

// One column of the withdrawal list: its caption in the string's list, width,
// alignment and what it sorts by.
enum class Key { Number, Name, Troop, Sex, Points, Rank };
// `key` tells SortColumn what to compare, so sorting does not depend on a column's position or
// caption.
struct Column {
  const char* caption;
  int width;
  Key key;
};
// The order here is the order in which Fill writes a row's cells and the index SortColumn
// receives. A new column also needs a cell in Fill and a higher count (6 here, 4 for teams) in
// both methods.
const Column kPlayerColumns[] = {{"编号", 60, Key::Number}, {"姓名", 130, Key::Name},
                                 {"团队(单位)", 130, Key::Troop}, {"性别", 40, Key::Sex},
                                 {"积分", 40, Key::Points}, {"名次", 60, Key::Rank}};
const Column kTeamColumns[] = {{"编号", 60, Key::Number}, {"名称", 180, Key::Name},
                               {"积分", 40, Key::Points}, {"排名", 60, Key::Rank}};

// The points of the standings the place comes from: both of one moment.
float Points(const player* p) { return p->integral; }

// Captions come from the string table; the name picks the entry.
QString Caption(const std::vector<std::string>& list, const char* name) {
  for (const std::string& s : list)
    if (s == name) return dlg::Q(s);
  return QString::fromUtf8(name);
}

}  // namespace

// ------------------------------------------------------------ CNameList

CNameList::CNameList(char mode, QWidget* parent) : QDialog(parent), mode_(mode) {
  setObjectName("CNameList");
  // The chosen string holds the window title and then the prompt, separated by ';'. A missing part
  // leaves its caption empty.
  const int textId = mode == 1 ? 127 : mode == 2 ? 126 : 125;
  const std::vector<std::string> texts = Split(textId, ';');
  setWindowTitle(texts.empty() ? QString() : dlg::Q(texts[0]));
  resize(520, 460);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(dlg::Label(this, 3117, texts.size() > 1 ? dlg::Q(texts[1]) : QString()));
  list_ = dlg::Named(new QTreeWidget(this), 3026);
  list_->setRootIsDecorated(false);
  list_->setAllColumnsShowFocus(true);
  list_->header()->setSectionsClickable(true);
  connect(list_->header(), &QHeaderView::sectionClicked, this, &CNameList::SortColumn);
  lay->addWidget(list_, 1);
  all_ = dlg::Named(new QCheckBox(dlg::Str(64932), this), 3027);
  all_->setVisible(mode != 1);
  connect(all_, &QCheckBox::clicked, this, [this](bool on) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
      list_->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  });
  lay->addWidget(all_);
  auto* help = dlg::Button(this, 1129, dlg::Str(64933));
  connect(help, &QPushButton::clicked, this, [] { dlg::OpenHelp(300000002); });
  dlg::AddOkCancel(this, lay, help);
}

// Rebuilds the list from the chain. Entrants without a CurRival are left out, because their result
// is both read and written there. rows_ and the items grow together, and each item carries its
// index into rows_.
void CNameList::Fill(player* head, short teamColumns) {
  team_ = teamColumns != 0;
  list_->clear();
  rows_.clear();
  const std::vector<std::string> names = Split(team_ ? 93 : 62494, team_ ? ',' : ';');
  QStringList captions;
  const Column* cols = team_ ? kTeamColumns : kPlayerColumns;
  const int n = team_ ? 4 : 6;
  for (int c = 0; c < n; ++c) captions << Caption(names, cols[c].caption);
  list_->setHeaderLabels(captions);
  for (int c = 0; c < n; ++c) list_->setColumnWidth(c, cols[c].width);
  list_->headerItem()->setTextAlignment(0, Qt::AlignCenter);

  const std::vector<std::string> sexes = Split(88, ',');
  // Listed by start number, the order the organiser finds an entrant by;
  // the list's own order (its third header click) is this one too.
  std::vector<player*> shown;
  for (player* p = head; p; p = p->next) {
    if (!p->CurRival) continue;
    const unsigned char r = p->CurRival->result;
    // Withdrawal hides those who are out but keeps the already withdrawn, so that their tick can
    // be taken off; rejoin shows only those who are out; mode 0 shows everyone.
    if (mode_ == 1 ? r == RESULT_OUT : mode_ == 2 ? r != RESULT_OUT : true) continue;
    shown.push_back(p);
  }
  // Entrants with equal numbers keep their order in the chain.
  std::stable_sort(shown.begin(), shown.end(), [](const player* a, const player* b) { return a->number < b->number; });
  for (player* p : shown) {
    const unsigned char r = p->CurRival->result;
    auto* item = new QTreeWidgetItem;
    // The index travels with the item, so a row still finds its player after the list has been
    // sorted.
    item->setData(0, Qt::UserRole, static_cast<int>(rows_.size()));
    rows_.push_back(p);
    // `c` counts the cells actually written: with team and sex skipped, the points land in column
    // 2 and the place in column 3; for players they land in 4 and 5.
    int c = 0;
    item->setText(c, QString::number(p->number));
    item->setTextAlignment(c++, Qt::AlignCenter);
    item->setText(c++, dlg::Q(p->name));
    if (!team_) {
      item->setText(c++, dlg::Q(p->troop));
      // The first entry of string 88 stands for a non-zero sex, the second for 0.
      item->setText(c++, dlg::Q(sexes.size() > 1 ? sexes[p->sex ? 0 : 1] : std::string()));
    }
    item->setText(c++, dlg::Q(pf::Format("%.1f", Points(p))));
    // With bCompos set a fixed text replaces the place, but SortColumn still compares the number
    // in `compositor`.
    item->setText(c, p->bCompos ? dlg::Str(64935) : QString::number(p->compositor));
    // Setting a state is what gives the row its check box, so it is done in each mode; only an
    // earlier withdrawal starts ticked.
    item->setCheckState(0, mode_ == 1 && r == RESULT_WITHDRAWN ? Qt::Checked : Qt::Unchecked);
    list_->addTopLevelItem(item);
  }
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
}

// Cancel gives 0. In withdrawal mode OK can give 0 too, when the last ticks were taken off, and
// results have changed all the same.
int CNameList::Run(player* head, short teamColumns) {
  Fill(head, teamColumns);
  return exec() == QDialog::Accepted ? ticked_ : 0;
}

void CNameList::SortColumn(int column) {
  const Column* cols = team_ ? kTeamColumns : kPlayerColumns;
  if (column < 0 || column >= (team_ ? 4 : 6)) return;
  // Clicks on one column run 0 ascending, 1 descending, 2 fill order. The third click also sets
  // sortColumn_ to -1, so a fourth one counts as a new column and starts at ascending again.
  sortClicks_ = column == sortColumn_ ? (sortClicks_ + 1) % 3 : 0;
  sortColumn_ = column;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // Items taken out of the tree belong to this method until addTopLevelItems hands them back. They
  // come out in reverse, which does not matter because both branches below sort by fill row first.
  std::vector<QTreeWidgetItem*> items;
  items.reserve(list_->topLevelItemCount());
  while (list_->topLevelItemCount() > 0) items.push_back(list_->takeTopLevelItem(list_->topLevelItemCount() - 1));
  auto row = [&](QTreeWidgetItem* it) { return it->data(0, Qt::UserRole).toInt(); };
  // The sort keys once per row, not once per comparison.
  std::vector<QString> text(rows_.size());
  const Key key = cols[column].key;
  // Case is folded so that names and teams compare without regard to it. The texts are indexed
  // like rows_, not like the items.
  if (key == Key::Name || key == Key::Troop)
    for (size_t i = 0; i < rows_.size(); ++i)
      text[i] = dlg::Q(key == Key::Name ? rows_[i]->name : rows_[i]->troop).toCaseFolded();
  auto less = [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    const player *x = rows_[row(a)], *y = rows_[row(b)];
    switch (key) {
      case Key::Number: return x->number < y->number;
      case Key::Name:
      case Key::Troop: return text[row(a)] < text[row(b)];
      case Key::Sex: return x->sex < y->sex;
      case Key::Points: return Points(x) < Points(y);
      case Key::Rank: return x->compositor < y->compositor;
    }
    return false;
  };
  if (sortClicks_ == 2) {
    std::sort(items.begin(), items.end(), [&](auto* a, auto* b) { return row(a) < row(b); });
    sortColumn_ = -1;
    list_->header()->setSortIndicatorShown(false);
  } else {
    // Sorting by fill row before the stable sort makes ties predictable: two players on 3.0 points
    // in rows 0 and 4 stay 0, 4 when ascending, and the reversal makes them 4, 0.
    std::sort(items.begin(), items.end(), [&](auto* a, auto* b) { return row(a) < row(b); });
    std::stable_sort(items.begin(), items.end(), less);
    if (sortClicks_ == 1) std::reverse(items.begin(), items.end());
    list_->header()->setSortIndicatorShown(true);
    list_->header()->setSortIndicator(column, sortClicks_ == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
  QList<QTreeWidgetItem*> back;
  back.reserve(static_cast<qsizetype>(items.size()));
  for (auto* it : items) back.append(it);
  list_->addTopLevelItems(back);
  QApplication::restoreOverrideCursor();
}

// The check comes before any write, so a refused OK leaves the results as they were and the dialog
// open. Mode 0 skips the check and changes no result; it only counts the ticks.
void CNameList::accept() {
  // Only a tick chooses an entrant: a selected row and OK with nothing
  // ticked (and, when withdrawing, no withdrawal taken back) would do
  // nothing, so the organiser is told how to choose.
  if (mode_ == 1 || mode_ == 2) {
    bool changes = false;
    for (int i = 0; i < list_->topLevelItemCount() && !changes; ++i) {
      QTreeWidgetItem* item = list_->topLevelItem(i);
      const bool on = item->checkState(0) == Qt::Checked;
      changes = on || (mode_ == 1 && rows_[item->data(0, Qt::UserRole).toInt()]->CurRival->result == RESULT_WITHDRAWN);
    }
    if (!changes) {
      ui::MessageBox(pf::LoadStr(mode_ == 1 ? 71935 : 71936), windowTitle().toStdString(), MB_OK | MB_ICONINFORMATION);
      return;
    }
  }
  ticked_ = 0;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list_->topLevelItem(i);
    const bool on = item->checkState(0) == Qt::Checked;
    ticked_ += on;
    // The player is found through the stored index, not through `i`, because the rows may have
    // been sorted.
    Rival* r = rows_[item->data(0, Qt::UserRole).toInt()]->CurRival;
    if (mode_ == 1) {
      // Unticking takes back a withdrawal only: results already entered stay.
      if (on) r->result = RESULT_WITHDRAWN;
      else if (r->result == RESULT_WITHDRAWN) r->result = RESULT_NONE;
    } else if (mode_ == 2 && on) {
      // Only ticked rows return to the round; the others stay out.
      r->result = RESULT_NONE;
    }
  }
  QDialog::accept();
}

// ------------------------------------------------------------ CTroopSele

CTroopSele::CTroopSele(player* entrants, int purpose, QWidget* parent)
    : QDialog(parent), head_(entrants), purpose_(purpose) {
  setObjectName("CTroopSele");
  setWindowTitle(dlg::Str(64934));
  resize(460, 520);
  auto* lay = new QVBoxLayout(this);
  tree_ = dlg::Named(new QTreeWidget(this), 3030);
  tree_->setHeaderHidden(true);
  lay->addWidget(tree_, 1);
  auto* all = dlg::Named(new QCheckBox(dlg::Str(64932), this), 1239);
  // Ticked before the connection is made, and `clicked` answers only the user, so this start value
  // never overrides the entrants' own flags.
  all->setChecked(true);
  connect(all, &QCheckBox::clicked, this, [this](bool on) {
    for (auto& [p, item] : items_) item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  });
  lay->addWidget(all);
  auto* help = dlg::Button(this, 1129, dlg::Str(64933));
  connect(help, &QPushButton::clicked, this, [] { dlg::OpenHelp(400000001); });
  dlg::AddOkCancel(this, lay, help);

  // String 272 is the team text of entrants without a team; purpose 0 leaves them out.
  const std::string alone = pf::LoadStr(272);
  std::map<std::string, std::pair<QTreeWidgetItem*, int>> teams;
  for (player* p = head_; p; p = p->next) {
    if (purpose_ == 0 && p->troop == alone) continue;
    // The first entrant of a team creates an empty entry with a null node and count 0. The node is
    // then added to the tree at once, so teams appear in the order they are first met, not in the
    // map's order.
    auto& [node, count] = teams[p->troop];
    if (!node) {
      node = new QTreeWidgetItem(tree_);
      // The automatic tristate makes a team's box follow its members and pass a click on to them,
      // so items_ needs to hold the members only.
      node->setFlags(node->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    }
    ++count;
    // Rewritten for each member, so the last one leaves the full total: the third turns "(2)" into
    // "(3)".
    node->setText(0, dlg::Q(pf::Format("%s (%d)", p->troop.c_str(), count)));
    std::string detail;
    for (char c : p->GroupName)
      if (c != ' ') detail.push_back(c);
    const std::string native = dlg::Trimmed(dlg::Q(p->Native));
    if (!native.empty()) detail += "," + p->Native;
    const std::string name = (p->sex == 0 ? pf::LoadStr(64945) : std::string()) + p->name;
    auto* item = new QTreeWidgetItem(node);
    item->setText(0, dlg::Q(pf::Format(pf::LoadStr(122).c_str(), p->number, name.c_str(), p->compositor,
                                       static_cast<double>(p->summation), detail.c_str())));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const int flag = purpose_ == 0 ? p->bTroop : p->bSele;
    item->setCheckState(0, flag ? Qt::Checked : Qt::Unchecked);
    items_.emplace_back(p, item);
  }
  tree_->expandAll();
}

// Writes both ticked and unticked rows, but only listed ones: with purpose 0 an entrant without a
// team keeps its bTroop.
void CTroopSele::accept() {
  for (auto& [p, item] : items_) {
    const int on = item->checkState(0) == Qt::Checked ? 1 : 0;
    (purpose_ == 0 ? p->bTroop : p->bSele) = on;
  }
  QDialog::accept();
}
