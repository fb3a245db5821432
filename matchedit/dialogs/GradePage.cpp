/*
 * Shows and edits the grade bands of a group, with one tab for a set and one row for a band. The
 * page works on a CGradeSets copy of the caller's list: OnInitDialog creates it, the buttons alter
 * it and refill the table, and nothing reaches the database or the caller's list until OnApply. A
 * single band goes through CGradeEditDLg, whose public fields are set first, then put into the
 * controls by its OnInitDialog, and read back only after exec returns Accepted. RunGradeSheet
 * hosts the page in a modal sheet and reports whether anything was applied.
 */
#include "GradePage.h"

#include <algorithm>

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include "DlgUtil.h"
#include "datastore/DateBise.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

using namespace dlg;

namespace {
std::vector<std::string> Parts(int id, char sep) {
  std::vector<std::string> out;
  SplitString(out, pf::LoadStr(id), sep);
  return out;
}
// One table string packs several captions; an index past the last piece gives an empty caption
// instead of reading out of range.
QString Part(int id, char sep, size_t i) {
  const auto p = Parts(id, sep);
  return i < p.size() ? Q(p[i]) : QString();
}
}  // namespace

// ---- one band ----

CGradeEditDLg::CGradeEditDLg(int mode, int firstBand, int gradeType, float low, float high,
                             rating_ini* ratings, int category, int minRating, QWidget* parent)
    : QDialog(parent), low_(low), high_(high), minRating_(minRating) {
  const auto captions = Parts(89, ',');
  // The mode is held to the captions there are: with two captions, mode 2 shows the second and a
  // negative mode the first.
  if (!captions.empty())
    setWindowTitle(Q(captions[std::min<size_t>(std::max(mode, 0), captions.size() - 1)]));
  auto* top = new QVBoxLayout(this);
  auto* kind = new QGridLayout;
  named_ = Named(new QRadioButton(Str(67167), this), 1355);
  step_ = Named(new QRadioButton(Str(67168), this), 1356);
  title_ = Named(new QComboBox(this), 3037);
  increment_ = Named(new QLineEdit(this), 1017);
  spin_ = Named(new QSpinBox(this), 1357);
  spin_->setRange(1, 30);
  connect(spin_, &QSpinBox::valueChanged, this, [this](int v) { increment_->setText(QString::number(v)); });
  // A step typed in the box moves the spin box with it, so both show the
  // step that is saved.
  connect(increment_, &QLineEdit::textChanged, this, [this](const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok && v >= spin_->minimum() && v <= spin_->maximum()) {
      // Without the blocker, setValue would emit valueChanged and the handler above would rewrite
      // the text while the user types, turning "05" into "5".
      const QSignalBlocker block(spin_);
      spin_->setValue(v);
    }
  });
  kind->addWidget(named_, 0, 0);
  kind->addWidget(title_, 0, 1);
  kind->addWidget(step_, 1, 0);
  kind->addWidget(increment_, 1, 1);
  kind->addWidget(spin_, 1, 2);
  top->addLayout(kind);

  // String 246 is read by position: pieces 0 and 1 label the two bounds, 2 to 4 caption the frame
  // by type, and 5 is the warning accept shows for a missing title.
  const int frameField = gradeType == CGradeSets::kByPoints ? 3 : gradeType == CGradeSets::kByWinRate ? 4 : 2;
  auto* frame = Named(new QGroupBox(Part(246, ';', frameField), this), 1354);
  auto* range = new QGridLayout(frame);
  const bool bounds = gradeType != CGradeSets::kByPlacing;
  range->addWidget(Label(frame, 1346, bounds ? Part(246, ';', 0) : QString()), 0, 0);
  start_ = Named(new QLineEdit(frame), 3038);
  range->addWidget(start_, 0, 1);
  range->addWidget(Label(frame, 1347, bounds ? Part(246, ';', 1) : QString()), 1, 0);
  end_ = Named(new QLineEdit(frame), 3040);
  range->addWidget(end_, 1, 1);
  top->addWidget(frame);
  // Only the first band by points has a start of its own, kept as the begin of its set. Other
  // starts are fixed or follow from the band before, and CGradeSets ignores a start passed for
  // them.
  start_->setReadOnly(!(gradeType == CGradeSets::kByPoints && firstBand));

  // Titles of the group's category; with a lowest rating only those that
  // reach it, chosen from a fixed list.
  for (rating_ini* r = ratings; r; r = r->next) {
    // Category 0 takes the titles of all categories.
    if (category != 0 && r->Category != category) continue;
    if (minRating > 0 && r->Value < minRating) continue;
    title_->addItem(Q(r->Name));
  }
  title_->setEditable(minRating <= 0);
  AddOkCancel(this, top);
}

void CGradeEditDLg::OnInitDialog() {
  start_->setText(Num(Start));
  end_->setText(Num(End));
  (NamedTitle ? named_ : step_)->setChecked(true);
  // A band without a step of its own (a named title, or a new band) starts
  // at the spin box's lowest step, so the box beside it shows what OK saves.
  {
    const QSignalBlocker block(spin_);
    spin_->setValue(std::clamp(Increment, spin_->minimum(), spin_->maximum()));
  }
  increment_->setText(QString::number(Increment == 0 ? spin_->value() : Increment));
  // A fixed list can only select one of its entries, so a title it lacks is shown as the first
  // entry; the editable box takes any text.
  if (minRating_ > 0) {
    const int i = title_->findText(Q(Title));
    title_->setCurrentIndex(i >= 0 ? i : 0);
  } else {
    title_->setEditText(Q(Title));
  }
}

// Checks title, bounds and step in that order and stops at the first refusal. The public fields
// are assigned only after all checks have passed, so a refused OK leaves the values the caller put
// in.
void CGradeEditDLg::accept() {
  const bool named = named_->isChecked();
  const std::string title = Trimmed(title_->currentText());
  if (named && title.empty()) {
    ui::MessageBox(S(Part(246, ';', 5)), "", MB_OK | MB_ICONWARNING);
    title_->setFocus();
    return;
  }
  float s = 0, e = 0;
  int inc = 0;
  // Both bounds must lie in the closed range [low_, high_]. By points after a band ending at 80,
  // that range is 0 to 79.99, so 80 itself is refused.
  for (auto [edit, out] : {std::pair{start_, &s}, std::pair{end_, &e}}) {
    if (!ReadFloat(edit, *out)) return;
    if (*out < low_ || *out > high_) {
      ui::MessageBox(pf::Format(pf::LoadStr(67173).c_str(), double(low_), double(high_)), "",
                     MB_OK | MB_ICONWARNING);
      edit->setFocus();
      edit->selectAll();
      return;
    }
  }
  // An increment of 0 is the mark of a named band, so a step band needs at least 1. The field is
  // read for a named band too, and must then hold 0 to 30.
  if (!ReadInt(increment_, named ? 0 : 1, 30, inc)) return;
  Title = title;
  Start = s;
  End = e;
  NamedTitle = named;
  Increment = inc;
  QDialog::accept();
}

// ---- the page ----

CSetGradePage::CSetGradePage(stuctGrade** head, stuctGrade** tail, CDateBise* db, fGroup* group,
                             rating_ini* ratings, int category,
                             const std::vector<std::string>* setNames, CListEx<rating_min*>* minima,
                             QWidget* parent)
    : QWidget(parent), head_(head), tail_(tail), db_(db), group_(group), ratings_(ratings),
      category_(category), setNames_(setNames) {
  // The first entry for this category sets the lowest rating. With no entry it stays 0, and the
  // band editor then offers the titles unfiltered and lets the user type one.
  if (minima)
    for (const rating_min* m : *minima)
      if (m && m->rating_ID == category) {
        minRating_ = m->ivalue;
        break;
      }
  auto* top = new QVBoxLayout(this);
  tabs_ = Named(new QTabBar(this), 1476);
  top->addWidget(tabs_);
  model_ = new QStandardItemModel(this);
  list_ = Named(new QTableView(this), 1113);
  list_->setModel(model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  top->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  auto* add = Button(this, 1166, Str(95));
  auto* change = Button(this, 3042, Str(64449));
  auto* del = Button(this, 1167, Str(64450));
  // Copying the bands to other groups has no action.
  auto* others = Button(this, 1496, Str(67166));
  for (QWidget* w : {static_cast<QWidget*>(add), static_cast<QWidget*>(change),
                     static_cast<QWidget*>(del), static_cast<QWidget*>(others)})
    buttons->addWidget(w);
  top->addLayout(buttons);
  auto* typeRow = new QHBoxLayout;
  auto* group2 = new QButtonGroup(this);
  const int typeIds[3] = {1345, 1346, 1347};
  for (int t = 0; t < 3; ++t) {
    types_[t] = Named(new QRadioButton(Str(67162 + t), this), typeIds[t]);
    // The index doubles as the grade type: idClicked hands it to OnType, and OnInitDialog checks
    // types_[type]. The captions and ids must therefore keep the order of the types.
    group2->addButton(types_[t], t);
    typeRow->addWidget(types_[t]);
  }
  top->addLayout(typeRow);
  connect(add, &QPushButton::clicked, this, &CSetGradePage::OnAdd);
  connect(change, &QPushButton::clicked, this, &CSetGradePage::OnChange);
  connect(del, &QPushButton::clicked, this, &CSetGradePage::OnDelete);
  // idClicked answers to clicks only, so the setChecked calls in OnInitDialog and OnType do not
  // run OnType again.
  connect(group2, &QButtonGroup::idClicked, this, &CSetGradePage::OnType);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
    // sets_ is null until OnInitDialog has run, and the tab index is used directly as the index of
    // the set.
    if (!sets_ || i < 0 || i >= static_cast<int>(sets_->sets.size())) return;
    sets_->current = i;
    Refill();
  });
}

void CSetGradePage::OnInitDialog() {
  QStringList heads;
  for (const auto& s : Parts(90, ',')) heads << Q(s);
  model_->setHorizontalHeaderLabels(heads);
  sets_ = std::make_unique<CGradeSets>(head_ ? *head_ : nullptr, group_, setNames_);
  // The first tab added becomes the current one and would emit currentChanged; blocked, the table
  // is filled once, by the Refill below.
  const QSignalBlocker block(tabs_);
  // Without set names CGradeSets holds a single unnamed set, so its tab takes string 19 as its
  // label.
  for (const auto& p : sets_->sets) tabs_->addTab(setNames_ && !setNames_->empty() ? Q(p.name) : Str(19));
  sets_->current = 0;
  const int t = sets_->type <= 2 ? sets_->type : 0;
  types_[t]->setChecked(true);
  Refill();
  list_->setColumnWidth(0, 40);
  list_->setColumnWidth(1, 80);
  list_->setColumnWidth(2, 100);
}

// Rebuilds all rows, because a change can reach past its own row: a band's range is shown from the
// end of the band before it. Removing the rows also drops the selection, so a handler must read
// SelectedRow before it calls this.
void CSetGradePage::Refill() {
  model_->removeRows(0, model_->rowCount());
  const int rows = static_cast<int>(sets_->Shown().size());
  for (int r = 0; r < rows; ++r) {
    QList<QStandardItem*> items;
    for (int c = 0; c < 3; ++c) {
      auto* it = new QStandardItem(Q(sets_->CellText(r, c)));
      if (c == 0) it->setTextAlignment(Qt::AlignCenter);
      items << it;
    }
    model_->appendRow(items);
  }
}

int CSetGradePage::SelectedRow() const {
  const QModelIndex i = list_->currentIndex();
  return i.isValid() ? i.row() : -1;
}

void CSetGradePage::OnType(int t) {
  if (t == sets_->type) return;
  // With no bands left in any set there is nothing to lose, so the type changes without a
  // question.
  if (!sets_->AnyBands()) {
    sets_->type = t;
    sets_->changed = true;
    Refill();
    return;
  }
  if (ui::MessageBox(pf::LoadStr(245), pf::LoadStr(67172), MB_YESNO | MB_ICONQUESTION) != IDYES) {
    // The click has already moved the radio button, so a refusal has to set it back to the type
    // still in force.
    types_[sets_->type <= 2 ? sets_->type : 0]->setChecked(true);
    return;
  }
  // This marks the bands of all the sets as deleted, not just those of the tab on show, since
  // their bounds were entered for the old type.
  sets_->SetType(t);
  Refill();
}

void CSetGradePage::OnAdd() {
  const CGradeSets::Limits l = sets_->AddLimits();
  const bool first = sets_->Shown().empty();
  CGradeEditDLg dlg(0, first ? 1 : 0, sets_->type, l.low, l.high, ratings_, category_, minRating_, this);
  dlg.Start = l.start;
  dlg.End = l.end;
  dlg.OnInitDialog();
  if (dlg.exec() != QDialog::Accepted) return;
  // A named title is stored with increment 0 even when the step field holds a number, because that
  // 0 is what tells the two kinds apart later.
  sets_->Add(dlg.Title, static_cast<short>(dlg.NamedTitle ? 0 : dlg.Increment), dlg.Start, dlg.End);
  Refill();
}

void CSetGradePage::OnChange() {
  const int row = SelectedRow();
  stuctGrade* g = sets_->BandAt(row);
  // With no row selected SelectedRow gives -1, for which BandAt returns null.
  if (!g) return;
  const CGradeSets::Limits l = sets_->ChangeLimits(row);
  CGradeEditDLg dlg(2, row == 0 ? 1 : 0, sets_->type, l.low, l.high, ratings_, category_, minRating_, this);
  dlg.Title = g->title;
  dlg.Increment = g->increment;
  dlg.NamedTitle = g->increment == 0;
  // The start is worked out from the band before, while the end is the bound the band has now.
  dlg.Start = l.start;
  dlg.End = l.end;
  dlg.OnInitDialog();
  if (dlg.exec() != QDialog::Accepted) return;
  sets_->Change(row, dlg.Title, static_cast<short>(dlg.NamedTitle ? 0 : dlg.Increment), dlg.Start, dlg.End);
  Refill();
}

void CSetGradePage::OnDelete() {
  const int row = SelectedRow();
  if (row < 0) return;
  sets_->Delete(row);
  Refill();
}

bool CSetGradePage::OnApply() {
  if (!sets_ || !db_) return false;
  if (!sets_->Apply(*db_, head_, tail_)) return false;  // the database object showed why
  applied_ = true;
  // Apply has renumbered the bands and dropped the deleted ones, so the first column may have
  // changed.
  Refill();
  return true;
}

// The page in a property sheet: OK applies and closes, Apply applies.
int RunGradeSheet(stuctGrade** head, stuctGrade** tail, CDateBise* db, fGroup* group,
                  rating_ini* ratings, int category, const std::vector<std::string>* sets,
                  CListEx<rating_min*>* mins, QWidget* parent) {
  QDialog sheet(parent);
  sheet.setWindowTitle(Str(67160));
  auto* top = new QVBoxLayout(&sheet);
  auto* page = new CSetGradePage(head, tail, db, group, ratings, category, sets, mins, &sheet);
  top->addWidget(page);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = Button(&sheet, IDOK, Str(64201));
  auto* cancel = Button(&sheet, IDCANCEL, Str(64202));
  auto* apply = Button(&sheet, 12321, Str(67170));
  ok->setDefault(true);
  row->addWidget(ok);
  row->addWidget(cancel);
  row->addWidget(apply);
  top->addLayout(row);
  QObject::connect(ok, &QPushButton::clicked, &sheet, [&] {
    // An unchanged page closes without touching the database; a failed OnApply keeps the sheet
    // open with the edits still in it.
    if (!page->Changed() || page->OnApply()) sheet.accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, &sheet, &QDialog::reject);
  QObject::connect(apply, &QPushButton::clicked, &sheet, [&] {
    if (page->Changed()) page->OnApply();
  });
  // This must come before exec: the add, change and delete handlers use sets_ without checking it.
  page->OnInitDialog();
  sheet.exec();
  // The result is 2 once one OnApply has succeeded, even if the sheet is then closed with Cancel,
  // and 1 otherwise.
  return page->Applied() ? 2 : 1;
}
