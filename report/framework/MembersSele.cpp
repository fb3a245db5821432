/*
 * Lets the user tick entries of a caller's linked list in a modal tree, gathered under their group
 * texts. DoModal fills the tree first and then runs the dialog; each child item carries the
 * address of its list node, so accepting can walk the items and write the ticks straight back into
 * the nodes. The list is used in place, not copied, so it must outlive the dialog. Cancelling
 * leaves the bSele values as they were.
 */
#include "report/MembersSele.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "matchedit/EditHooks.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace {
constexpr int kStrCaption = 64809, kStrOk = 64810, kStrCancel = 64811, kStrAll = 64812, kStrGroup = 64814,
              kStrHelp = 64805;
constexpr unsigned long kHelpId = 400000001;
QString Str(int id) { return QString::fromStdString(pf::LoadStr(id)); }

QPushButton* Button(QWidget* parent, int id, int textId) {
  auto* b = new QPushButton(Str(textId), parent);
  b->setObjectName(QString("button%1").arg(id));
  return b;
}

// Entries ride on their items as a pointer value.
CMembersSeleEntry* EntryOf(QTreeWidgetItem* it) {
  // An item without this data yields 0 and so a null pointer, which OnOK checks before writing.
  return reinterpret_cast<CMembersSeleEntry*>(it->data(0, Qt::UserRole).value<quintptr>());
}
}  // namespace

CMembersSele::CMembersSele(CMembersSeleEntry* entries, QWidget* parent) : QDialog(parent), entries_(entries) {
  setObjectName("CMembersSele");
  setWindowTitle(Str(kStrCaption));
  auto* top = new QVBoxLayout(this);
  m_Tree = new QTreeWidget(this);
  m_Tree->setObjectName("tree3030");
  m_Tree->setHeaderHidden(true);
  top->addWidget(m_Tree, 1);
  auto* row = new QHBoxLayout;
  all_ = new QCheckBox(Str(kStrAll), this);
  all_->setObjectName("check1239");
  QPushButton* help = Button(this, 1129, kStrHelp);
  QPushButton* ok = Button(this, 1, kStrOk);
  QPushButton* cancel = Button(this, 2, kStrCancel);
  ok->setDefault(true);
  row->addWidget(all_);
  row->addWidget(help);
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  top->addLayout(row);
  connect(all_, &QCheckBox::toggled, this, [this](bool on) { OnSelectAll(on); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [] {
    auto& hooks = EditHooks();
    if (hooks.openHelp) hooks.openHelp(pf::JoinPath(GetProgramDir(), "kvexpr.chm"), kHelpId);
  });
}

CMembersSele::~CMembersSele() = default;

int CMembersSele::DoModal() {
  OnInitDialog();
  return exec();
}

// Clearing first lets DoModal run again on the same dialog without doubling the items.
bool CMembersSele::OnInitDialog() {
  m_Tree->clear();
  struct GroupNode {
    std::string text;
    QTreeWidgetItem* item;
    int count;
  };
  std::vector<GroupNode> groups;  // in order of first appearance
  for (CMembersSeleEntry* e = entries_; e; e = e->next) {
    GroupNode* node = nullptr;
    // Groups are matched by their text, so entries of one group need not stand next to each other
    // in the list.
    for (GroupNode& g : groups)
      if (g.text == e->group) node = &g;
    if (node) {
      ++node->count;
    } else {
      groups.push_back({e->group, new QTreeWidgetItem(m_Tree), 1});
      // Taken after push_back, because growing the vector can move the nodes.
      node = &groups.back();
    }
    // The caption is rewritten for each entry, so its count keeps up: a group's third entry turns
    // 2 into 3.
    node->item->setText(0, QString::fromStdString(pf::Format(pf::LoadStr(kStrGroup).c_str(), node->text.c_str(),
                                                             node->count)));
    auto* it = new QTreeWidgetItem(node->item, QStringList{QString::fromStdString(e->name)});
    it->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(e)));
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(0, e->bSele ? Qt::Checked : Qt::Unchecked);
  }
  m_Tree->expandAll();
  return true;
}

// Changes just the items on screen; the entries get the new state in OnOK, so a cancel still
// discards it.
void CMembersSele::OnSelectAll(bool on) {
  for (int g = 0; g < m_Tree->topLevelItemCount(); ++g) {
    QTreeWidgetItem* gi = m_Tree->topLevelItem(g);
    for (int k = 0; k < gi->childCount(); ++k) gi->child(k)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  }
}

void CMembersSele::OnOK() {
  for (int g = 0; g < m_Tree->topLevelItemCount(); ++g) {
    QTreeWidgetItem* gi = m_Tree->topLevelItem(g);
    for (int k = 0; k < gi->childCount(); ++k)
      if (CMembersSeleEntry* e = EntryOf(gi->child(k))) e->bSele = gi->child(k)->checkState(0) == Qt::Checked ? 1 : 0;
  }
  accept();
}
