// The competition-information dialog and its pages.
#include "eventsetup/SysSetDialog.h"

#include "eventsetup/OptionDialogs.h"
#include "matchedit/HelpWindow.h"

#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "../pages/PageWidgets.h"
#include "eventsetup/GroupPages.h"
#include "matchedit/records.h"
#include "matchedit/teams.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/textcodec.h"
#include "platform/ui.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
QString Id(int id) { return QString::number(id); }

// Parts of a string-table text, empty parts dropped.
std::vector<std::string> Parts(int id, char sep) {
  // Dropping the empty parts shifts what follows, so indexes count non-empty parts only: a text
  // "a;;b" split at ";" gives "a" at 0 and "b" at 1.
  std::vector<std::string> all, out;
  SplitString(all, pf::LoadStr(id), sep);
  for (auto& p : all)
    if (!p.empty()) out.push_back(p);
  return out;
}

// An index past the last part gives an empty string, so a string table with fewer entries leads to
// blank text and not to a read past the end.
std::string Part(int id, char sep, size_t i) {
  auto p = Parts(id, sep);
  return i < p.size() ? p[i] : std::string();
}

// "name,code" pairs of the kind strings.
std::vector<std::pair<std::string, int>> Kinds(bool commission) {
  std::vector<std::pair<std::string, int>> out;
  for (auto& p : Parts(commission ? 287 : 238, ';')) {
    // A part "X,12" becomes the name "X" with the code 12. A part without a comma is skipped, and
    // only the first comma separates, since atoi starts right after it.
    size_t c = p.find(',');
    if (c == std::string::npos) continue;
    out.emplace_back(p.substr(0, c), std::atoi(p.c_str() + c + 1));
  }
  return out;
}

// The index is the page's position in the tab widget: the delete prompts pass 1 for partners, 2
// for the committee and 3 for officials, which has to match the page order in
// CSysSetDialog::Prepare.
std::string TabName(int i) { return Part(69, ',', i); }

// A type outside 0 to 3 is shown as role 3, so an unexpected stored value still gets a label. The
// order of the parts of string 289 therefore defines what each type number means.
std::string RoleText(int type) {
  auto roles = Parts(289, ';');
  if (type < 0 || type > 3) type = 3;
  return static_cast<size_t>(type) < roles.size() ? roles[type] : std::string();
}

// Reverse of RoleText: the position of the text in string 289 is the type. Only the first four
// parts count, and a text that matches none of them gives type 0.
unsigned char RoleOf(const std::string& kind) {
  auto roles = Parts(289, ';');
  for (size_t i = 0; i < roles.size() && i < 4; ++i)
    if (roles[i] == kind) return static_cast<unsigned char>(i);
  return 0;
}

// Builds the button row and the two-column tree shared by the partner, committee and official
// pages. The object names set here are what Wire searches for, so a page calls this before it
// connects its buttons.
QTreeWidget* MakeTree(QWidget* page, int columnsString) {
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(3, 3, 3, 3);
  auto* row = new QHBoxLayout;
  for (auto [id, text] : {std::pair{1164, "添加"}, {1005, "删除"}, {1117, "更改"}}) {
    auto* b = new QPushButton(QString::fromUtf8(text), page);
    b->setObjectName(Id(id));
    row->addWidget(b);
  }
  row->addStretch();
  v->addLayout(row);
  auto* tree = new QTreeWidget(page);
  tree->setObjectName(Id(1112));
  auto cols = Parts(columnsString, ';');
  QStringList heads;
  for (auto& c : cols) heads << Q(c);
  tree->setColumnCount(2);
  tree->setHeaderLabels(heads);
  tree->setColumnWidth(0, 200);
  tree->setColumnWidth(1, 200);
  v->addWidget(tree);
  return tree;
}

// Finds the button by its object name, so MakeTree must already have created it on this page. The
// page is also the context object, which ends the connection when the page is destroyed and keeps
// the lambda from using a dead page.
template <class F>
void Wire(QWidget* page, int id, F f) {
  QObject::connect(page->findChild<QPushButton*>(Id(id)), &QPushButton::clicked, page, f);
}

// Holds a row's record pointer as an integer in column 0. The officials page uses the next role
// number for its team pointer, so one row can carry both.
constexpr int kEntryRole = Qt::UserRole + 1;

}  // namespace

namespace es {

// Trimming takes all kinds of white space off the ends, but inside the text only the plain space
// goes: " A b\tc " becomes "Ab\tc". Working byte by byte is fine for UTF-8, because the value of a
// space never occurs inside a multi-byte character.
std::string RemoveSpaces(const std::string& text) {
  std::string s = QString::fromStdString(text).trimmed().toStdString();
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// Counts code points, neither bytes nor UTF-16 units: a Chinese character of three UTF-8 bytes
// counts as 1, and so does an emoji that takes two units in a QString.
int CountChars(const std::string& utf8) { return static_cast<int>(QString::fromStdString(utf8).toUcs4().size()); }

}  // namespace es

// ---- CEdit_eventPC ----

CEdit_eventPC::CEdit_eventPC(const std::list<EventPcEntry>* entries, int mode, QWidget* parent)
    : QDialog(parent), entries_(entries), mode_(mode) {
  setObjectName("10011");
  auto* grid = new QGridLayout(this);
  kindBox_ = new QComboBox(this);
  kindBox_->setObjectName("1188");
  nameLabel_ = new QLabel(this);
  nameLabel_->setObjectName("1228");
  textLabel_ = new QLabel(this);
  textLabel_->setObjectName("1227");
  nameEdit_ = new QLineEdit(this);
  nameEdit_->setObjectName("1011");
  textEdit_ = new QLineEdit(this);
  textEdit_->setObjectName("1190");
  grid->addWidget(kindBox_, 0, 1);
  grid->addWidget(nameLabel_, 1, 0);
  grid->addWidget(nameEdit_, 1, 1);
  grid->addWidget(textLabel_, 2, 0);
  grid->addWidget(textEdit_, 2, 1);
  auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
  ok->setObjectName("1");
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  cancel->setObjectName("2");
  grid->addWidget(ok, 3, 0);
  grid->addWidget(cancel, 3, 1);
  connect(ok, &QPushButton::clicked, this, &CEdit_eventPC::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs once, at the first exec, and carries the values the caller put into kind, name, text and
// team over to the widgets. The guard keeps a second exec from adding the kinds to the box again.
void CEdit_eventPC::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  // Modes come in pairs: 0 and 1 for committee members, 2 and 3 for partners, 4 and 5 for team
  // officials. The callers pass the odd number to add and the even one to change.
  const char* base = mode_ < 2 ? "组委会成员" : mode_ < 4 ? "合作单位" : "参赛团队负责人";
  nameLabel_->setText(QString::fromUtf8("名称"));
  textLabel_->setText(QString::fromUtf8(mode_ == 2 || mode_ == 3 ? "网站" : "手机号"));
  // With team "A" and mode 5 the title becomes "A-参赛团队负责人-" followed by string 95; even modes end
  // in string 32781 instead.
  std::string title = base;
  if (!team.empty()) title = team + "-" + title;
  title += "-" + (mode_ % 2 ? pf::LoadStr(95) : pf::LoadStr(32781));
  setWindowTitle(Q(title));
  std::vector<std::string> kinds;
  // With a list, the choices are its category entries, and the members in the same list are passed
  // over. Without one, as on the officials page, the four roles are offered.
  if (entries_) {
    for (auto& e : *entries_)
      if (e.category) kinds.push_back(e.name);
  } else {
    for (int i = 0; i < 4; ++i) kinds.push_back(RoleText(i));
  }
  // A kind that is empty or not in the list leaves the first choice selected; an empty list
  // selects nothing.
  int sel = 0;
  for (size_t i = 0; i < kinds.size(); ++i) {
    kindBox_->addItem(Q(kinds[i]));
    if (kinds[i] == kind) sel = static_cast<int>(i);
  }
  kindBox_->setCurrentIndex(kinds.empty() ? -1 : sel);
  nameEdit_->setText(Q(name));
  textEdit_->setText(Q(text));
}

// The widgets are filled here and not in the constructor, because callers set kind, name and text
// on the finished object before they show it.
int CEdit_eventPC::exec() {
  Prepare();
  return QDialog::exec();
}

void CEdit_eventPC::accept() {
  std::string n = S(nameEdit_->text()), t = S(textEdit_->text());
  // The limit is measured in GBK bytes, so 50 bytes hold 25 Chinese characters or 50 ASCII
  // letters; exactly 50 still passes. The first field that is too long gets the focus and the
  // dialog stays open.
  for (auto [s, edit] : {std::pair{&n, nameEdit_}, {&t, textEdit_}})
    if (pf::GbkByteLength(*s) > 50) {
      ui::MessageBox(pf::Format(pf::LoadStr(65356).c_str(), 50));
      edit->setFocus();
      return;
    }
  kind = S(kindBox_->currentText());
  name = n;
  text = t;
  // The members already hold the input at this point, even if the name is empty and the dialog
  // stays open. Callers must read them only after exec has returned Accepted. The second field may
  // be empty.
  if (name.empty()) {
    ui::MessageBox(pf::LoadStr(60));
    nameEdit_->setFocus();
    return;
  }
  QDialog::accept();
}

// ---- partner and committee pages ----

CSysPcPage::CSysPcPage(bool commission, QWidget* parent) : QWidget(parent), commission_(commission) {
  setObjectName(Id(commission ? 10012 : 10010));
  tree_ = MakeTree(this, commission ? 288 : 237);
  Wire(this, 1164, [this] { OnAdd(); });
  Wire(this, 1005, [this] { OnDelete(); });
  Wire(this, 1117, [this] { OnChange(); });
}

// The pointer leads into entries_, a std::list whose elements stay at their address when others
// are added or removed. With a container that moves its elements, the rows would point to dead
// entries.
EventPcEntry* CSysPcPage::EntryOf(QTreeWidgetItem* item) const {
  return item ? reinterpret_cast<EventPcEntry*>(item->data(0, kEntryRole).value<quintptr>()) : nullptr;
}

// A category shows its name with the number of its child rows, such as "X[3]", so it must be
// called again for the category after a row is added, removed or moved. The item must not be null.
void CSysPcPage::SetTexts(QTreeWidgetItem* item) const {
  EventPcEntry* e = EntryOf(item);
  if (e->category) {
    item->setText(0, Q(pf::Format("%s[%d]", e->name.c_str(), item->childCount())));
    item->setText(1, {});
  } else {
    item->setText(0, Q(e->name));
    item->setText(1, Q(e->text));
  }
}

QTreeWidgetItem* CSysPcPage::CategoryItem(const std::string& name) const {
  for (int i = 0; i < tree_->topLevelItemCount(); ++i)
    if (EntryOf(tree_->topLevelItem(i))->name == name) return tree_->topLevelItem(i);
  return nullptr;
}

// Derived from the rows present before the new one is attached: with 3 members the next committee
// number is 3 and the next partner number 4. Call it before adding the row, or the result is one
// too high.
BYTE CSysPcPage::NextNumber(QTreeWidgetItem* category) const {
  int n = category->childCount();
  return static_cast<BYTE>(commission_ ? n : n + 1);
}

void CSysPcPage::AddMemberRow(QTreeWidgetItem* category, EventPcEntry* e) {
  auto* item = new QTreeWidgetItem(category);
  item->setData(0, kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(e)));
  SetTexts(item);
}

// Rebuilds the tree from the source lists: each kind gives a category entry followed by the
// records whose iType equals its code. A record whose code matches no kind gets neither an entry
// nor a row.
void CSysPcPage::Fill() {
  // The rows go first, because they hold pointers into entries_.
  tree_->clear();
  entries_.clear();
  for (auto& [name, code] : Kinds(commission_)) {
    // This reference stays valid while members are appended below, since a std::list does not move
    // its elements.
    EventPcEntry& cat = entries_.emplace_back();
    cat.category = true;
    cat.name = name;
    cat.code = static_cast<unsigned short>(code);
    auto* top = new QTreeWidgetItem(tree_);
    top->setData(0, kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(&cat)));
    // Works for both record types and returns the new entry, so the loops below can link it to the
    // record it came from.
    auto member = [&](auto* rec, const std::string& text) {
      EventPcEntry& e = entries_.emplace_back();
      e.name = rec->name;
      e.text = text;
      e.code = rec->iType;
      e.number = rec->number;
      AddMemberRow(top, &e);
      return &e;
    };
    if (commission_) {
      for (Event_commission* c = commissions_; c; c = c->next)
        if (c->iType == cat.code) member(c, c->tel)->commission = c;
    } else {
      for (Event_partner* p = partners_; p; p = p->next)
        if (p->iType == cat.code) member(p, p->webSite)->partner = p;
    }
    // Only now are all the child rows in place, so the count in the category text is right.
    SetTexts(top);
    top->setExpanded(true);
  }
}

void CSysPcPage::OnAdd() {
  CEdit_eventPC dlg(&entries_, commission_ ? 1 : 3, this);
  // A selected member stands for its category, so the dialog opens with the kind the user was
  // looking at.
  if (QTreeWidgetItem* sel = tree_->currentItem()) {
    QTreeWidgetItem* cat = sel->parent() ? sel->parent() : sel;
    dlg.kind = EntryOf(cat)->name;
  }
  if (dlg.exec() != QDialog::Accepted) return;
  QTreeWidgetItem* cat = CategoryItem(dlg.kind);
  if (!cat) return;
  EventPcEntry& e = entries_.emplace_back();
  e.code = EntryOf(cat)->code;
  e.name = dlg.name;
  e.text = dlg.text;
  e.number = NextNumber(cat);
  AddMemberRow(cat, &e);
  SetTexts(cat);
  cat->setExpanded(true);
}

// Works on member rows only; category rows have no parent and are left alone. The entry is changed
// in place, and its link to the source record stays.
void CSysPcPage::OnChange() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item || !item->parent()) return;
  EventPcEntry* e = EntryOf(item);
  QTreeWidgetItem* oldCat = item->parent();
  CEdit_eventPC dlg(&entries_, commission_ ? 0 : 2, this);
  dlg.kind = EntryOf(oldCat)->name;
  dlg.name = e->name;
  dlg.text = e->text;
  if (dlg.exec() != QDialog::Accepted) return;
  e->name = dlg.name;
  e->text = dlg.text;
  // The entry gets a new code and number only when it moves to another category; otherwise it
  // keeps its number. The row is taken out of the old category first, and NextNumber runs before
  // it joins the new one, so both counts are right.
  if (dlg.kind != EntryOf(oldCat)->name) {
    if (QTreeWidgetItem* cat = CategoryItem(dlg.kind)) {
      oldCat->removeChild(item);
      SetTexts(oldCat);
      e->code = EntryOf(cat)->code;
      e->number = NextNumber(cat);
      cat->addChild(item);
      SetTexts(cat);
      cat->setExpanded(true);
    }
  }
  SetTexts(item);
}

void CSysPcPage::OnDelete() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item || !item->parent()) return;
  EventPcEntry* e = EntryOf(item);
  std::string text = pf::Format("%s\n%s?", e->name.c_str(), Part(239, ';', 0).c_str());
  std::string caption = Part(239, ';', 1) + "-" + TabName(commission_ ? 2 : 1);
  if (ui::MessageBox(text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  QTreeWidgetItem* cat = item->parent();
  // The entry pointer was fetched beforehand, because the row that carries it is gone after this.
  // Deleting the item also detaches it from its category, so the final SetTexts shows the lower
  // count.
  delete item;
  // A stored entry remains in the list with its removed mark, though its row is gone, so the
  // deletion can still be seen there. Other entries are simply dropped.
  if (e->Stored()) {
    e->removed = true;
  } else {
    // Compares addresses and not contents, so another entry with the same name and text is kept.
    entries_.remove_if([e](const EventPcEntry& x) { return &x == e; });
  }
  SetTexts(cat);
}

// ---- officials page ----

namespace {
constexpr int kTeamRole = Qt::UserRole + 2;

tRoop* TeamOf(QTreeWidgetItem* item) {
  return item ? reinterpret_cast<tRoop*>(item->data(0, kTeamRole).value<quintptr>()) : nullptr;
}
tRoops* OfficialOf(QTreeWidgetItem* item) {
  return item ? reinterpret_cast<tRoops*>(item->data(0, kEntryRole).value<quintptr>()) : nullptr;
}
void OfficialTexts(QTreeWidgetItem* item, const tRoops* m) {
  item->setText(0, Q(pf::Format("%s[%s]", m->name.c_str(), RoleText(m->type).c_str())));
  item->setText(1, Q(m->TEL));
}
QTreeWidgetItem* OfficialRow(QTreeWidgetItem* team, tRoops* m) {
  auto* item = new QTreeWidgetItem(team);
  item->setData(0, kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(m)));
  // The team pointer is copied down to the member row, so TeamOf gives the same team for either
  // kind of row.
  item->setData(0, kTeamRole, team->data(0, kTeamRole));
  OfficialTexts(item, m);
  return item;
}
}  // namespace

CSysTroop::CSysTroop(QWidget* parent) : QWidget(parent) {
  setObjectName("3000");
  tree_ = MakeTree(this, 288);
  Wire(this, 1164, [this] { OnAdd(); });
  Wire(this, 1005, [this] { OnDelete(); });
  Wire(this, 1117, [this] { OnChange(); });
}

// Unlike the partner and committee pages, the rows here point straight at the roster's own
// objects, and no working copy is made. Without a roster the tree stays empty.
void CSysTroop::Fill() {
  tree_->clear();
  if (!rosters_) return;
  // Both loops run from the back, so members held as 1, 2, 3 appear as 3, 2, 1. Officials marked
  // bDel get no row.
  for (auto it = rosters_->rbegin(); it != rosters_->rend(); ++it) {
    tRoop* r = *it;
    auto* top = new QTreeWidgetItem(tree_, QStringList{Q(r->name)});
    top->setData(0, kTeamRole, QVariant::fromValue(reinterpret_cast<quintptr>(r)));
    for (auto m = r->Members.rbegin(); m != r->Members.rend(); ++m)
      if (!(*m)->bDel) OfficialRow(top, *m);
    top->setExpanded(true);
  }
}

void CSysTroop::OnAdd() {
  QTreeWidgetItem* sel = tree_->currentItem();
  if (!sel) return;
  QTreeWidgetItem* team = sel->parent() ? sel->parent() : sel;
  tRoop* r = TeamOf(team);
  CEdit_eventPC dlg(nullptr, 5, this);
  dlg.team = r->name;
  if (dlg.exec() != QDialog::Accepted) return;
  auto* m = new tRoops;
  m->name = dlg.name;
  m->TEL = dlg.text;
  m->type = RoleOf(dlg.kind);
  // The roster's member list holds the new object from here on, and OnDelete relies on that when
  // it takes it out again.
  r->Members.AddTail(m);
  OfficialRow(team, m);
  team->setExpanded(true);
}

void CSysTroop::OnChange() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item || !item->parent()) return;
  tRoops* m = OfficialOf(item);
  CEdit_eventPC dlg(nullptr, 4, this);
  dlg.kind = RoleText(m->type);
  dlg.team = TeamOf(item->parent())->name;
  dlg.name = m->name;
  dlg.text = m->TEL;
  if (dlg.exec() != QDialog::Accepted) return;
  m->name = dlg.name;
  m->TEL = dlg.text;
  m->type = RoleOf(dlg.kind);
  OfficialTexts(item, m);
}

void CSysTroop::OnDelete() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item || !item->parent()) return;
  tRoops* m = OfficialOf(item);
  tRoop* r = TeamOf(item->parent());
  std::string text = pf::Format("%s\n%s?", m->name.c_str(), Part(239, ';', 0).c_str());
  std::string caption = Part(239, ';', 1) + "-" + TabName(3);
  if (ui::MessageBox(text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  delete item;
  // An official with a non-zero id is only marked and stays in the team's list, where Fill skips
  // it. With id 0 it must leave the list before it is freed, or the list would keep a dangling
  // pointer.
  if (m->id != 0) {
    m->bDel = true;
  } else {
    r->Members.remove(m);
    delete m;
  }
}

// ---- basic page ----

CSysDialog::CSysDialog(QWidget* parent) : QWidget(parent) {
  setObjectName("1006");
  auto* grid = new QGridLayout(this);
  auto label = [&](const char* t, int r, int c) { grid->addWidget(new QLabel(QString::fromUtf8(t), this), r, c); };
  auto edit = [&](int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(Id(id));
    return e;
  };
  auto combo = [&](int id) {
    auto* b = new QComboBox(this);
    b->setObjectName(Id(id));
    return b;
  };
  label("赛事名称:", 0, 0);
  titleEdit_ = edit(1011);
  grid->addWidget(titleEdit_, 0, 1, 1, 3);
  label("规模:", 1, 0);
  scaleBox_ = combo(1128);
  for (const char* s : {"县市级", "地市级", "省级", "全国级", "国际级"}) scaleBox_->addItem(QString::fromUtf8(s));
  grid->addWidget(scaleBox_, 1, 1);
  label("简介:", 2, 0);
  aboutEdit_ = new QPlainTextEdit(this);
  aboutEdit_->setObjectName("1044");
  grid->addWidget(aboutEdit_, 2, 1, 1, 3);
  counter_ = new QLabel(this);
  counter_->setObjectName("1278");
  grid->addWidget(counter_, 3, 1);
  label("联系人:", 4, 0);
  linkEdit_ = edit(1017);
  grid->addWidget(linkEdit_, 4, 1);
  label("电话:", 4, 2);
  telEdit_ = edit(1238);
  grid->addWidget(telEdit_, 4, 3);
  label("地址:", 5, 0);
  province_ = combo(1207);
  city_ = combo(1208);
  county_ = combo(1209);
  grid->addWidget(province_, 5, 1);
  grid->addWidget(city_, 5, 2);
  grid->addWidget(county_, 5, 3);
  label("详址:", 6, 0);
  addEdit_ = edit(1016);
  grid->addWidget(addEdit_, 6, 1, 1, 3);
  pictureLabel_ = new QLabel(this);
  pictureLabel_->setObjectName("3024");
  pictureLabel_->setFixedSize(120, 120);
  pictureLabel_->setScaledContents(true);
  grid->addWidget(pictureLabel_, 0, 4, 4, 1);
  auto* change = new QPushButton(QString::fromUtf8("更换图片"), this);
  change->setObjectName("3025");
  auto* clear = new QPushButton(QString::fromUtf8("清除"), this);
  clear->setObjectName("1334");
  grid->addWidget(change, 4, 4);
  grid->addWidget(clear, 5, 4);

  connect(aboutEdit_, &QPlainTextEdit::textChanged, this, [this] { UpdateCounter(); });
  // The activated signal comes only from the user's choice, not from setCurrentIndex, so filling
  // the boxes in code does not start this chain. The city box is refilled first, because the
  // county list is read from its new selection.
  connect(province_, QOverload<int>::of(&QComboBox::activated), this, [this] {
    FillRegion(city_, "City", province_->currentIndex() >= 0 ? province_->currentData().toInt() : -1, -1);
    FillRegion(county_, "County", city_->currentIndex() >= 0 ? city_->currentData().toInt() : -1, -1);
  });
  connect(city_, QOverload<int>::of(&QComboBox::activated), this, [this] {
    FillRegion(county_, "County", city_->currentIndex() >= 0 ? city_->currentData().toInt() : -1, -1);
  });
  connect(change, &QPushButton::clicked, this, [this] {
    QString f = QFileDialog::getOpenFileName(this, {}, {},
                                             QString::fromUtf8("图像文件 (*.jpge *.jpg *.gif *.bmp *.png);;BMP (*.bmp)"));
    if (!f.isEmpty()) ChangePicture(S(f));
  });
  connect(clear, &QPushButton::clicked, this, [this] { ClearPicture(); });
}

// Each item keeps its region id as data. With ids 5, 8, 9 a wanted id 8 selects row 1, and an id
// not in the list, such as the -1 the handlers pass, selects row 0. Parent 0 leaves the box empty
// with nothing selected.
void CSysDialog::FillRegion(QComboBox* box, const char* kind, int parentId, int wantedId) {
  box->clear();
  if (parentId != 0)
    for (auto& [id, name] : es::RegionEntries(regions_, kind, parentId)) box->addItem(Q(name), id);
  int sel = box->count() ? 0 : -1;
  for (int i = 0; i < box->count(); ++i)
    if (box->itemData(i).toInt() == wantedId) sel = i;
  box->setCurrentIndex(sel);
}

void CSysDialog::UpdateCounter() {
  counter_->setText(Q(pf::Format(pf::LoadStr(234).c_str(), es::CountChars(S(aboutEdit_->toPlainText())))));
}

void CSysDialog::ShowPicture() { pictureLabel_->setPixmap(QPixmap::fromImage(picture_)); }

// Shows the values already held in the members, so the caller fills those and logoSource first, as
// CSysSetDialog::Prepare does.
void CSysDialog::Start() {
  titleEdit_->setText(Q(title));
  // Only 0 to 4 match one of the five scale entries; other values leave the box without a
  // selection.
  scaleBox_->setCurrentIndex(iScale >= 0 && iScale < 5 ? iScale : -1);
  aboutEdit_->setPlainText(Q(about));
  linkEdit_->setText(Q(linkMan));
  telEdit_->setText(Q(contact));
  UpdateCounter();
  FillRegion(province_, "Province", -1, province_id);
  FillRegion(city_, "City", province_id, city_id);
  FillRegion(county_, "County", city_id, county_id);
  addEdit_->setText(Q(add));
  picture_ = QImage();
  if (logoSource && logoSource->nSize > 0) picture_.loadFromData(logoSource->pData, static_cast<int>(logoSource->nSize));
  // The placeholder picture appears both when there is no logo and when its bytes cannot be
  // decoded.
  if (picture_.isNull()) picture_.load(Q(pf::JoinPath(GetProgramDir(), "img/No.bmp")));
  ShowPicture();
}

// Every text is checked before any is copied, so on failure the members keep their earlier values.
// The limits are GBK bytes: 100 Chinese characters fill the 200 of the introduction, while the
// counter label shows 100.
bool CSysDialog::Exchange() {
  struct Field {
    QWidget* w;
    std::string value;
    size_t limit;
  };
  Field fields[] = {{titleEdit_, S(titleEdit_->text()), 200},
                    {aboutEdit_, S(aboutEdit_->toPlainText()), 200},
                    {linkEdit_, S(linkEdit_->text()), 30},
                    {telEdit_, S(telEdit_->text()), 100}};
  for (auto& f : fields)
    if (pf::GbkByteLength(f.value) > f.limit) {
      ui::MessageBox(pf::Format(pf::LoadStr(65356).c_str(), static_cast<int>(f.limit)));
      f.w->setFocus();
      return false;
    }
  title = fields[0].value;
  about = fields[1].value;
  linkMan = fields[2].value;
  contact = fields[3].value;
  // This is -1 when no scale is selected.
  iScale = scaleBox_->currentIndex();
  return true;
}

// Takes the ids from the item data, not the row positions. A box without a selection gives the id
// -1. The address is read here and not in Exchange, so it has no length check.
void CSysDialog::ReadRegions() {
  auto read = [](QComboBox* b, int& id, std::string& name) {
    id = b->currentIndex() >= 0 ? b->currentData().toInt() : -1;
    name = S(b->currentText());
  };
  read(province_, province_id, province_Txt);
  read(city_, city_id, city_Txt);
  read(county_, county_id, county_Txt);
  add = S(addEdit_->text());
}

bool CSysDialog::ChangePicture(const std::string& path) {
  QImage img;
  // Loads into a local image, so an unreadable file leaves the shown picture and both flags as
  // they were.
  if (!img.load(Q(path))) return false;
  picture_ = img;
  ShowPicture();
  pictureChanged = true;
  pictureCleared = false;
  return true;
}

void CSysDialog::ClearPicture() {
  picture_.load(Q(pf::JoinPath(GetProgramDir(), "img/No.bmp")));
  ShowPicture();
  // Both flags together mean that the logo is to go: accept then encodes nothing and newLogo stays
  // empty, so the placeholder picture is never taken for a new logo.
  pictureChanged = true;
  pictureCleared = true;
}

// ---- the dialog ----

CSysSetDialog::CSysSetDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("1016");
  setWindowTitle(QString::fromUtf8("赛事信息设置"));
  auto* v = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("1007");
  v->addWidget(tabs_);
  // The pages are made without a parent; addTab in Prepare later places them under the tab widget.
  basic_ = new CSysDialog;
  partner_ = new CSysPartner;
  commission_ = new CSysCommission;
  troop_ = new CSysTroop;
  step4Page_ = new CStep4;
  // Enter and Down step to the next field of the first four pages, Up to the
  // previous one, Escape stays on the page; the introduction box keeps its
  // keys for its lines.
  for (QWidget* page : {static_cast<QWidget*>(basic_), static_cast<QWidget*>(partner_),
                        static_cast<QWidget*>(commission_), static_cast<QWidget*>(troop_)}) {
    auto* keys = new es::PageKeyFilter(page);
    if (QWidget* about = page->findChild<QWidget*>("1044")) about->removeEventFilter(keys);
  }
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (auto [id, text] : {std::pair{1, "确定"}, {2, "取消"}, {1129, "帮助"}}) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(Id(id));
    row->addWidget(b);
  }
  v->addLayout(row);
  // The buttons are looked up by name while the pages are not yet children of the dialog, so no
  // control on a page can be found in their place.
  connect(findChild<QPushButton*>("1"), &QPushButton::clicked, this, &CSysSetDialog::accept);
  connect(findChild<QPushButton*>("2"), &QPushButton::clicked, this, &QDialog::reject);
  connect(findChild<QPushButton*>("1129"), &QPushButton::clicked, this,
          [] { help::OpenProgramHelp(); });
}

// Loads the record into the five pages. The pages keep pointers to its logo, lists and roster, so
// the record has to outlive the use of the dialog. Each page gets its source before it is filled.
void CSysSetDialog::Prepare(SysParameter* record, fGroup* first) {
  record_ = record;
  first_ = first;
  // Takes the pages out of the tab widget without deleting them, so the same five objects can be
  // added again at the next call.
  tabs_->clear();
  QWidget* pages[] = {basic_, partner_, commission_, troop_, step4Page_};
  auto names = Parts(69, ',');
  for (int i = 0; i < 5; ++i) tabs_->addTab(pages[i], Q(i < static_cast<int>(names.size()) ? names[i] : ""));
  es::CopyBasicFields(*record, *basic_);
  basic_->logoSource = &record->Logo;
  basic_->Start();
  partner_->SetSource(record->PartnerHead);
  partner_->Fill();
  commission_->SetSource(record->CommissionHead);
  commission_->Fill();
  troop_->SetSource(&record->Roster);
  troop_->Fill();
  // The settings of the fifth page are edited in a copy held by the dialog; nothing here writes
  // them back to the record.
  step4_.bChampion = record->bChampion;
  step4_.bTmcType = record->bTmcType;
  step4_.iThs = record->iThs;
  step4_.iThs1 = record->iThs1;
  step4_.iTheSele = record->iTheSele;
  step4_.iThsType = record->iThsType;
  step4_.perGroup = record->bRangeSel;
  step4_.bTdPtf = record->bTdPtf;
  step4_.groupSum = record->GroupSum;
  step4_.compositorType = record->compositorType;
  step4_.multiGroup = 1;
  step4Page_->SetRecord(&step4_);
  // The counted players of each group, changed in memory; the competition's
  // save writes them when the dialog ends with OK.
  step4Page_->SetGroupCountsHook(
      [this](void* head) { es::RunSetGroupsPlayNumber(static_cast<fGroup*>(head), this); }, first);
  step4Page_->FillFromRecord();
  tabs_->setCurrentIndex(0);
}

// Returns 1 for OK and 0 for any other way of closing. The accepted values are then still in the
// pages and in step4_.
int CSysSetDialog::Run(SysParameter* record, fGroup* first) {
  Prepare(record, first);
  return exec() == QDialog::Accepted ? 1 : 0;
}

void CSysSetDialog::ShowBasicTab() { tabs_->setCurrentIndex(0); }

// Checks come first and collecting second: the lengths, then the required fields, and only after
// both pass are the fifth page, the regions and the picture read. A failed check brings the first
// tab to the front and leaves the dialog open.
void CSysSetDialog::accept() {
  if (!basic_->Exchange()) {
    ShowBasicTab();
    return;
  }
  // Each entry points at the page's member, so the loop strips the spaces in place: a title "A B"
  // is kept as "AB", and one of spaces only becomes empty and is refused. The edit boxes keep what
  // the user typed.
  struct Check {
    std::string* field;
    std::string message;
    const char* control;
  } checks[] = {{&basic_->title, pf::LoadStr(2), "1011"},
                {&basic_->linkMan, Part(240, ';', 0), "1017"},
                {&basic_->contact, Part(240, ';', 1), "1238"}};
  for (auto& c : checks) {
    *c.field = es::RemoveSpaces(*c.field);
    if (c.field->empty()) {
      ShowBasicTab();
      ui::MessageBox(c.message);
      if (auto* w = basic_->findChild<QWidget*>(c.control)) w->setFocus();
      return;
    }
  }
  step4Page_->StoreToRecord();
  basic_->ReadRegions();
  // The new picture is kept on the page; the saver stores it and hands it to
  // the record only after the file has taken it.
  basic_->newLogo.Clear();
  // Whatever format the chosen file had, the picture is encoded again as PNG. An unchanged or
  // cleared picture leaves newLogo empty, and the two flags tell these cases apart.
  if (basic_->pictureChanged && !basic_->pictureCleared) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    basic_->Picture().save(&buf, "PNG");
    basic_->newLogo.Assign(bytes.constData(), static_cast<unsigned>(bytes.size()));
  }
  QDialog::accept();
}
