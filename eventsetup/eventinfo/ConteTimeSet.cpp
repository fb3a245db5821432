// The round schedule page.
#include "eventsetup/ConteTimeSet.h"

#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimeZone>
#include <QVBoxLayout>

#include "../rulesets/RuleSetStrings.h"
#include "datastore/DateBise.h"
#include "eventsetup/SysSet.h"
#include "eventsetup/PageState.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "platform/format.h"
#include "platform/ui.h"

namespace es {

namespace {
// A function-local static, so the hook exists from its first use whatever the order in which other
// statics are set up.
PopupMenuHook& MenuHook() {
  static PopupMenuHook h;
  return h;
}
QString Q(const std::string& s) { return QString::fromStdString(s); }
// Positions within the kStrScheduleTexts string; the order here must match the order of its parts.
enum { kStPage, kStSheet, kStCopy, kStOk, kStCancel, kStApply };
constexpr int kSheetApply = 12321;  // the property sheet's Apply button

// Cell texts written with these two formats are read back by ReadDate and ReadTime, which split at
// '-' and ':'. A change of separator has to be made in both places.
const char* const kDateFmt = "yyyy-MM-dd";
const char* const kTimeFmt = "HH:mm";

// "Y-M-D" with a real calendar date (the day checked against its month).
bool ReadDate(const std::string& text, QDate& out) {
  // Parts after the third are ignored. `out` is left alone on failure, so callers must test the
  // result. Years before 1900 are refused, and so is a day its month lacks, such as 30 February.
  std::vector<std::string> p;
  SplitString(p, text, '-');
  if (p.size() < 3) return false;
  const int y = static_cast<int>(pf::ParseInt(p[0])), m = static_cast<int>(pf::ParseInt(p[1])),
            d = static_cast<int>(pf::ParseInt(p[2]));
  if (y < 1900 || !QDate::isValid(y, m, d)) return false;
  out = QDate(y, m, d);
  return true;
}

bool ReadTime(const std::string& text, QTime& out) {
  // Hours and minutes are enough: "09:30:15" reads as 09:30. As in ReadDate, `out` changes only on
  // success.
  std::vector<std::string> p;
  SplitString(p, text, ':');
  if (p.size() < 2) return false;
  const int h = static_cast<int>(pf::ParseInt(p[0])), m = static_cast<int>(pf::ParseInt(p[1]));
  if (h < 0 || h > 23 || m < 0 || m > 59) return false;
  out = QTime(h, m);
  return true;
}

// Schedules are wall-clock times: no time zone, no daylight saving.
QDateTime At(const QDate& d, const QTime& t) { return QDateTime(d, t, QTimeZone::utc()); }

QDate StartDate(const fGroup* g) {
  QDate d(g->StartTime.wYear, g->StartTime.wMonth, g->StartTime.wDay);
  // A group whose start time is not a real date, for instance all zeros, is scheduled from today.
  return d.isValid() ? d : QDate::currentDate();
}

// The three cell texts of one round from its stored text and the carried
// values; `prevEnd` is the end of the round before, moved on to this round's
// end. `haveStored` tells whether the stored text had its three parts.
struct RoundCells {
  std::string date, start, end;
};

// Works out one round and moves the carried values on, so it must be called in round order. With
// nothing stored, rounds last 30 minutes with 30 minutes between them: 09:00-09:30, 10:00-10:30,
// 11:00-11:30. `stored` must hold at least three parts when it is not null; both callers check
// that.
RoundCells FillRound(const std::vector<std::string>* stored, bool first, QDate& carriedDate, QTime& carriedStart,
                     QDateTime& prevEnd, const QDate& startDate) {
  RoundCells c;
  if (stored) {
    const std::vector<std::string>& p = *stored;
    QDate d;
    // A readable date keeps its stored spelling. An unreadable one is replaced by the group's
    // start date, not by the date of the round before.
    if (ReadDate(p[0], d)) {
      c.date = p[0];
      carriedDate = d;
    } else {
      carriedDate = startDate;
      c.date = carriedDate.toString(kDateFmt).toStdString();
    }
    QTime s;
    if (ReadTime(p[1], s)) {
      c.start = p[1];
    } else {
      // An unreadable start becomes 09:00, whatever time the round before ended.
      s = QTime(9, 0);
      c.start = s.toString(kTimeFmt).toStdString();
    }
    carriedStart = s;
    QTime e;
    // A readable end is taken without comparing it to the start; CheckData does that comparison
    // when the page is applied.
    if (ReadTime(p[2], e)) {
      c.end = p[2];
      prevEnd = At(carriedDate, e);
    } else {
      // Only the end is missing: the round is given 30 minutes, so a start of 14:00 gives 14:30.
      // The round after it is counted from this end if it has no stored text.
      const QDateTime end = At(carriedDate, s).addSecs(30 * 60);
      c.end = end.time().toString(kTimeFmt).toStdString();
      carriedDate = end.date();
      prevEnd = end;
    }
    return c;
  }
  // The first round takes the carried date and time, and later ones begin half an hour after the
  // previous end. Working with full date-times carries this over midnight: after an end at 23:40
  // the round begins at 00:10 and its date cell shows the next day.
  const QDateTime start = first ? At(carriedDate, carriedStart) : prevEnd.addSecs(30 * 60);
  const QDateTime end = start.addSecs(30 * 60);
  c.date = start.date().toString(kDateFmt).toStdString();
  c.start = start.time().toString(kTimeFmt).toStdString();
  c.end = end.time().toString(kTimeFmt).toStdString();
  carriedDate = end.date();
  carriedStart = start.time();
  prevEnd = end;
  return c;
}

// A null record gives no parts, so showList treats its round as not stored and the copy from
// another group stops there.
std::vector<std::string> Parts(const BoutMess* m) {
  std::vector<std::string> p;
  if (m) SplitString(p, m->Mess, ';');
  return p;
}
}  // namespace

// Setting an empty hook brings back the real menu.
void SetPopupMenuHook(PopupMenuHook hook) { MenuHook() = std::move(hook); }

// Returns the index of the chosen item, or -1 when the menu is closed without a choice. An
// installed hook answers in place of the menu, so nothing is shown and no click is awaited.
int RunPopupMenu(const std::vector<std::string>& items, QWidget* parent) {
  if (MenuHook()) return MenuHook()(items);
  QMenu menu(parent);
  // The index travels with the action, so two items with the same text can still be told apart.
  for (size_t i = 0; i < items.size(); ++i) menu.addAction(Q(items[i]))->setData(static_cast<int>(i));
  QAction* a = menu.exec(QCursor::pos());
  return a ? a->data().toInt() : -1;
}

// Date picker in column 1, time pickers in columns 2 and 3; ending an edit
// hands the editor to the page while it still exists.
class ScheduleDelegate : public QStyledItemDelegate {
 public:
  ScheduleDelegate(QObject* parent, std::function<void(QWidget*, int row, int column)> end)
      : QStyledItemDelegate(parent), end_(std::move(end)) {}

  // Besides making the picker it notes the picker and its cell, which CheckItme reads later. The
  // round column gets no editor. The method is const in Qt's interface, hence the mutable fields.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    QWidget* w = nullptr;
    if (index.column() == CConteTimeSet::kColDate) {
      auto* d = new QDateEdit(parent);
      d->setDisplayFormat(kDateFmt);
      w = d;
    } else if (index.column() == CConteTimeSet::kColStart || index.column() == CConteTimeSet::kColEnd) {
      auto* t = new QTimeEdit(parent);
      t->setDisplayFormat(kTimeFmt);
      w = t;
    }
    if (w) {
      editor_ = w;
      row_ = index.row();
      column_ = index.column();
    }
    return w;
  }
  // Text that cannot be read leaves the picker at its own default value.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const std::string text = index.data().toString().toStdString();
    if (auto* d = qobject_cast<QDateEdit*>(editor)) {
      QDate v;
      if (ReadDate(text, v)) d->setDate(v);
    } else if (auto* t = qobject_cast<QTimeEdit*>(editor)) {
      QTime v;
      if (ReadTime(text, v)) t->setTime(v);
    }
  }
  // Writes nothing to the model itself. The page's CheckItme sets the cell, so it can compare old
  // and new text and mark the page modified only on a real change.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    end_(editor, index.row(), index.column());
  }
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    // Another picker may already be open when the old one is destroyed, so only the remembered one
    // is forgotten.
    if (editor == editor_) editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
  }
  QWidget* Editor() const { return editor_; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  // Asks the view to close the open picker without committing it. A caller that wants the value
  // must fetch it first, as OnWizardFinish does.
  void Close() {
    if (!editor_) return;
    QWidget* e = editor_;
    emit closeEditor(e, QAbstractItemDelegate::NoHint);
    editor_ = nullptr;
  }

 private:
  std::function<void(QWidget*, int, int)> end_;
  // A QPointer turns null by itself when the widget is destroyed, so Editor() never returns a
  // dangling pointer.
  mutable QPointer<QWidget> editor_;
  mutable int row_ = -1, column_ = -1;
};

}  // namespace es

using namespace es;

CConteTimeSet::CConteTimeSet(fGroup* group, bool wizard, CMainDataSever* data, QWidget* parent)
    : QWidget(parent), group_(group), wizard_(wizard), data_(data) {
  setWindowTitle(Q(StrPart(kStrScheduleTexts, kStPage)));
  auto* lay = new QVBoxLayout(this);
  table_ = new QTableWidget(this);
  table_->setObjectName(Q(ControlName(kList)));
  table_->setColumnCount(4);
  QStringList heads;
  for (const std::string& h : StrParts(kStrScheduleColumns)) heads << Q(h);
  table_->setHorizontalHeaderLabels(heads);
  const int widths[] = {60, 100, 86, 86};
  for (int i = 0; i < 4; ++i) table_->setColumnWidth(i, widths[i]);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setShowGrid(true);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(35);
  table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed);
  // The arguments are not needed, because CheckItme asks the delegate for its editor, row and
  // column.
  delegate_ = new ScheduleDelegate(this, [this](QWidget*, int, int) { CheckItme(); });
  table_->setItemDelegate(delegate_);
  lay->addWidget(table_);

  auto* row = new QHBoxLayout;
  copy_ = new QPushButton(Q(StrPart(kStrScheduleTexts, kStCopy)), this);
  copy_->setObjectName(Q(ControlName(kCopy)));
  copy_->setAutoDefault(false);
  connect(copy_, &QPushButton::clicked, this, &CConteTimeSet::OnTbothetGroup);
  row->addWidget(copy_);
  row->addStretch();
  lay->addLayout(row);
  // Copying needs a second group, so the button is live only when this one has a neighbour in the
  // list.
  copy_->setEnabled(group_ && (group_->prev || group_->next));
}

CConteTimeSet::~CConteTimeSet() = default;

// Loads the table afresh from the group's list each time, so cell changes that were not applied
// are lost.
void CConteTimeSet::OnSetActive() { showList(); }

void CConteTimeSet::showList() {
  if (!group_) return;
  // A negative BoutCount means the group's own number of rounds; otherwise BoutCount sets the
  // number of rows.
  const int rows = BoutCount < 0 ? group_->Bout : BoutCount;
  // Going through zero rows discards the old cell items before new ones are made.
  table_->setRowCount(0);
  table_->setRowCount(std::max(rows, 0));
  const QDate startDate = StartDate(group_);
  QDate carriedDate = startDate;
  QTime carriedStart(9, 0);
  // FillRound reads this only for a round after the first, and by then the first call has replaced
  // it.
  QDateTime prevEnd = At(carriedDate, QTime(9, 30));
  auto it = group_->MessList.begin();
  for (int i = 0; i < rows; ++i) {
    std::vector<std::string> parts;
    // Records are matched to rounds by their place in the list; the round number inside the record
    // is not looked at. Rounds past the end of the list get computed times.
    if (it != group_->MessList.end()) parts = Parts(*it++);
    const RoundCells c =
        FillRound(parts.size() >= 3 ? &parts : nullptr, i == 0, carriedDate, carriedStart, prevEnd, startDate);
    const std::string texts[] = {pf::Format("%d", i + 1), c.date, c.start, c.end};
    for (int col = 0; col < 4; ++col) {
      auto* item = new QTableWidgetItem(Q(texts[col]));
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      if (col == kColRound) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      table_->setItem(i, col, item);
    }
  }
  // Computed times shown for rounds with no record do not count as a change.
  modified_ = false;
}

// A page without a data store is never marked modified, so the sheet's Apply button stays disabled
// for it.
void CConteTimeSet::SetModified() {
  if (!data_) return;
  modified_ = true;
  emit ModifiedChanged(true);
}

// Moves the open picker's value into its cell. It runs when the view commits an edit and again
// from OnWizardFinish, and does nothing when no picker is open.
void CConteTimeSet::CheckItme() {
  QWidget* e = delegate_->Editor();
  if (!e) return;
  const int row = delegate_->Row(), col = delegate_->Column();
  QString text;
  if (auto* d = qobject_cast<QDateEdit*>(e)) {
    if (!d->date().isValid()) return;
    text = d->date().toString(kDateFmt);
  } else if (auto* t = qobject_cast<QTimeEdit*>(e)) {
    if (!t->time().isValid()) return;
    text = t->time().toString(kTimeFmt);
  } else {
    return;
  }
  QTableWidgetItem* item = table_->item(row, col);
  // Opening a picker and leaving it on the same value must not mark the page modified.
  if (item && item->text() != text) {
    item->setText(text);
    SetModified();
  }
}

// Checks every row before anything is built, then stores all rounds and at last swaps the group's
// list. Returns 1 when all of it is done. On 0 the list in memory is as it was.
int CConteTimeSet::CheckData() {
  // Takes the focus from a picker still being edited, which makes the view commit its value before
  // the rows are read.
  table_->setFocus();
  const int rows = table_->rowCount();
  const std::vector<std::string> msg = StrParts(kStrScheduleChecks);
  auto text = [&](int r, int c) { return table_->item(r, c) ? table_->item(r, c)->text().toStdString() : std::string(); };
  // Returns 0 so that a check can report and leave in one statement. With an empty message the
  // offending row is just selected.
  auto refuse = [&](int row, const std::string& m) {
    if (!m.empty()) ui::MessageBox(m);
    table_->selectRow(row);
    table_->scrollToItem(table_->item(row, 0));
    table_->setFocus();
    return 0;
  };
  QDateTime prevEnd;
  for (int r = 0; r < rows; ++r) {
    QDate d;
    QTime s, e;
    if (!ReadDate(text(r, kColDate), d) || !ReadTime(text(r, kColStart), s) || !ReadTime(text(r, kColEnd), e))
      return refuse(r, "");
    const QDateTime start = At(d, s), end = At(d, e);
    // A round may begin at the very minute the previous one ends: after an end at 10:30, a start
    // of 10:30 passes and 10:15 is refused. The message gets both round numbers, so row index 2
    // reports 3 and 2.
    if (r > 0 && start < prevEnd)
      return refuse(r, pf::Format(msg.size() > 1 ? msg[1].c_str() : "%d %d", r + 1, r));
    // Start and end share the row's one date, so the end must be later on the same day. A round
    // from 23:30 to 00:15 is refused, and so is one of no length.
    if (end <= start) return refuse(r, pf::Format(msg.empty() ? "%d" : msg[r == 0 ? 0 : 2].c_str(), r + 1));
    prevEnd = end;
  }

  std::vector<BoutMess*> fresh;
  for (int r = 0; r < rows; ++r) {
    auto* m = new BoutMess;
    m->Group = group_->id;
    m->Bout = static_cast<unsigned char>(r + 1);
    // The same three parts, parted by ';', that Parts splits and FillRound reads in the order
    // date, start, end.
    m->Mess = text(r, kColDate) + ";" + text(r, kColStart) + ";" + text(r, kColEnd);
    fresh.push_back(m);
  }
  // Until the list takes them over, the new records belong to this method, so each early exit
  // below has to go through here.
  auto drop = [&] {
    for (BoutMess* m : fresh) delete m;
    return 0;
  };
  // Every round is stored in one transaction, and the group's list is
  // replaced only once it has committed, so file and memory never disagree.
  if (data_) {
    if (!data_->pDateBise) return drop();
    CDbTransaction trans(*data_->pDateBise);
    if (!trans.Active()) return drop();
    for (BoutMess* m : fresh)
      if (!data_->SaveButConteTime(m, static_cast<unsigned>(group_->id))) return drop();
    if (!trans.Commit()) return drop();
  }
  // The list owns its records: the old ones are freed and the new ones pass to it. Without a data
  // store this is all that happens, and the schedule changes in memory only.
  for (BoutMess* m : group_->MessList) delete m;
  group_->MessList.RemoveAll();
  for (BoutMess* m : fresh) group_->MessList.AddTail(m);
  modified_ = false;
  emit ModifiedChanged(false);
  return 1;
}

int CConteTimeSet::OnApply() { return CheckData(); }

// The wizard may finish while a picker is open. Its value is taken over first and the picker
// closed after, because Close forgets the editor that CheckItme needs.
int CConteTimeSet::OnWizardFinish() {
  if (delegate_->Editor()) {
    CheckItme();
    delegate_->Close();
  }
  return CheckData();
}

// Nearest earlier group first, going back, then the later ones going forward: in a list A, B, C, D
// the page of C gives B, A, D. The menu index refers to this order, so both users must call this
// method.
std::vector<fGroup*> CConteTimeSet::OtherGroups() const {
  std::vector<fGroup*> out;
  if (!group_) return out;
  for (fGroup* g = group_->prev; g; g = g->prev) out.push_back(g);
  for (fGroup* g = group_->next; g; g = g->next) out.push_back(g);
  return out;
}

void CConteTimeSet::OnTbothetGroup() {
  std::vector<std::string> names;
  for (fGroup* g : OtherGroups()) names.push_back(g->name);
  const int k = RunPopupMenu(names, this);
  // -1 means that the menu was closed without a choice.
  if (k >= 0) OnTbothetGroupItme(k);
}

// Copies another group's stored times into the cells alone; they reach the store and this group's
// list when the page is applied. The table must already be filled by showList, as the cells are
// taken to exist.
void CConteTimeSet::OnTbothetGroupItme(int item) {
  if (!data_ || !group_) return;
  const std::vector<fGroup*> others = OtherGroups();
  if (item < 0 || item >= static_cast<int>(others.size())) return;
  fGroup* from = others[static_cast<size_t>(item)];
  // Neither more rounds than the source has nor more than there are rows here: 9 rounds into 7
  // rows copies 7.
  const int limit = std::min<int>(from->Bout, table_->rowCount());
  const QDate startDate = StartDate(group_);
  QDate carriedDate = startDate;
  QTime carriedStart(9, 0);
  QDateTime prevEnd = At(carriedDate, QTime(9, 30));
  int copied = 0;
  auto it = from->MessList.begin();
  for (; copied < limit && it != from->MessList.end(); ++it, ++copied) {
    std::vector<std::string> parts = Parts(*it);
    // The first record without three parts ends the copying, so the rows written have no gap and
    // `copied` is their exact number.
    if (parts.size() < 3) break;
    // Readable dates are copied unchanged and not shifted to this group's start; its start date
    // stands in only for an unreadable one.
    const RoundCells c = FillRound(&parts, copied == 0, carriedDate, carriedStart, prevEnd, startDate);
    table_->item(copied, kColDate)->setText(Q(c.date));
    table_->item(copied, kColStart)->setText(Q(c.start));
    table_->item(copied, kColEnd)->setText(Q(c.end));
  }
  SetModified();
  ui::MessageBox(pf::Format(pf::LoadStr(kStrScheduleCopied).c_str(), from->name.c_str(), copied));
}

namespace es {

// Runs the page in a modal sheet with OK, Cancel and Apply. The result tells how the sheet was
// closed: 1 for OK, otherwise 0.
int RunConteTimeSheet(fGroup* group, CMainDataSever* data, bool finish, QWidget* parent) {
  QDialog sheet(parent);
  sheet.setWindowTitle(Q(StrPart(kStrScheduleTexts, kStSheet)));
  auto* lay = new QVBoxLayout(&sheet);
  auto* page = new CConteTimeSet(group, finish, data, &sheet);
  lay->addWidget(page);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = new QPushButton(Q(StrPart(kStrScheduleTexts, kStOk)), &sheet);
  ok->setObjectName(Q(ControlName(1)));
  auto* cancel = new QPushButton(Q(StrPart(kStrScheduleTexts, kStCancel)), &sheet);
  cancel->setObjectName(Q(ControlName(2)));
  auto* apply = new QPushButton(Q(StrPart(kStrScheduleTexts, kStApply)), &sheet);
  apply->setObjectName(Q(ControlName(kSheetApply)));
  apply->setEnabled(false);
  row->addWidget(ok);
  row->addWidget(cancel);
  row->addWidget(apply);
  lay->addLayout(row);
  // Apply follows the page's state: SetModified enables it, and a successful CheckData disables it
  // again.
  QObject::connect(page, &CConteTimeSet::ModifiedChanged, apply, &QPushButton::setEnabled);
  QObject::connect(apply, &QPushButton::clicked, page, [page] { page->OnApply(); });
  // OK closes the sheet only once the rows have been checked and stored, so after a refusal the
  // user is still at the row to be mended. Capturing locals by reference works because exec()
  // below keeps this function running.
  QObject::connect(ok, &QPushButton::clicked, &sheet, [&] {
    if (page->OnApply() == 1) sheet.accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, &sheet, &QDialog::reject);
  // The page's constructor leaves the table empty; this call fills it before the sheet appears.
  page->OnSetActive();
  return sheet.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace es

int CSysSet::SetContesttime(fGroup* group, CMainDataSever* data, bool finish) {
  return es::RunConteTimeSheet(group, data, finish);
}
