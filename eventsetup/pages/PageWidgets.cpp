/*
 * Builds a page's widgets from a table of control specs and carries values between those widgets
 * and a PageState. A user action runs as one cycle: the widgets are read into the state, the rule
 * changes the state, and the state is written back to the widgets. Signals raised by the
 * write-back are ignored through a flag, so one rule does not set off another. A separate event
 * filter turns Enter and the arrow keys into focus moves and swallows Escape.
 */
#include "PageWidgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "platform/strings.h"

namespace es {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Refills the box only when the texts differ: clear() also drops the current entry and the item
// icons, so an unchanged list is left alone.
void SetItems(QComboBox* box, const std::vector<std::string>& items) {
  QStringList want;
  for (const auto& i : items) want << Q(i);
  QStringList have;
  for (int i = 0; i < box->count(); ++i) have << box->itemText(i);
  if (have == want) return;
  box->clear();
  box->addItems(want);
}

void SetItems(QListWidget* list, const std::vector<std::string>& items) {
  QStringList want;
  for (const auto& i : items) want << Q(i);
  QStringList have;
  for (int i = 0; i < list->count(); ++i) have << list->item(i)->text();
  if (have == want) return;
  list->clear();
  list->addItems(want);
}

// Moves the focus to the next (or previous) control that takes Tab.
void FocusStep(QWidget* from, bool forward) {
  QWidget* w = forward ? from->nextInFocusChain() : from->previousInFocusChain();
  // The focus chain is a ring, so the walk ends back at `from` when no other control qualifies.
  // The chain covers the whole window, so a step can leave the page, for example to the host
  // dialog's buttons.
  while (w && w != from && !((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()))
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
  if (w) w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

}  // namespace

// The binder is a child of the page and is deleted with it. The specs are copied, but the state is
// held by reference, so it must stay alive for as long as Push or Pull can run.
PageBinder::PageBinder(QWidget* page, PageState& state, const std::vector<ControlSpec>& specs)
    : QObject(page), page_(page), state_(state), specs_(specs) {
  auto* grid = new QGridLayout(page);
  std::map<int, QButtonGroup*> groups;
  for (const ControlSpec& s : specs_) {
    QString caption = s.caption ? Q(pf::LoadStr(s.caption)) : QString();
    QWidget* w = nullptr;
    switch (s.kind) {
      case CtlKind::Label:
        w = new QLabel(caption, page);
        break;
      case CtlKind::Frame: {
        auto* l = new QLabel(caption, page);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        w = l;
        break;
      }
      case CtlKind::Button:
        w = new QPushButton(caption, page);
        break;
      case CtlKind::Check:
        w = new QCheckBox(caption, page);
        break;
      case CtlKind::Radio: {
        auto* r = new QRadioButton(caption, page);
        // The reference points into the map, so the first radio with a given number creates the
        // group and later ones join it. Radios with numbers 1 and 2 on one page thus exclude each
        // other only within their own number.
        QButtonGroup*& g = groups[s.radioGroup];
        if (!g) g = new QButtonGroup(page);
        g->addButton(r);
        w = r;
        break;
      }
      case CtlKind::Edit:
        w = new QLineEdit(page);
        break;
      case CtlKind::NumberEdit: {
        auto* e = new QLineEdit(page);
        // Accepts digits and the empty text, so no sign or decimal point can be typed. The length
        // is not limited, and reading the text as a number must cope with an empty string.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        w = e;
        break;
      }
      case CtlKind::Combo:
        w = new QComboBox(page);
        break;
      case CtlKind::List:
        w = new QListWidget(page);
        break;
    }
    w->setObjectName(Q(ControlName(s.id)));
    // Lets PageKeyFilter recognise a button by its id without access to the binder.
    w->setProperty("ctlId", s.id);
    grid->addWidget(w, s.row, s.col, s.rowSpan, s.colSpan);
    // Ids below -1 get no entry, so Widget() returns null for them. An entry for -1 can be looked
    // up, but Push and Pull skip it like the other negative ids.
    if (s.id >= 0 || s.id == -1) widgets_[s.id] = w;
  }
  // The empty row after the last control takes the spare height, which keeps the controls together
  // at the top.
  grid->setRowStretch(grid->rowCount(), 1);
}

QWidget* PageBinder::Widget(int id) const {
  auto it = widgets_.find(id);
  return it == widgets_.end() ? nullptr : it->second;
}

// While pushing_ is set, Run returns at once, so the index and row changes made here do not start
// rules with a half-written page.
void PageBinder::Push() {
  pushing_ = true;
  for (const ControlSpec& s : specs_) {
    if (s.id < 0) continue;
    QWidget* w = Widget(s.id);
    const ControlState& c = state_.Get(s.id);
    w->setVisible(c.visible);
    w->setEnabled(c.enabled);
    switch (s.kind) {
      case CtlKind::Check:
      case CtlKind::Radio: {
        auto* b = static_cast<QAbstractButton*>(w);
        // An empty text in the state means "keep the caption from the spec", so a rule can replace
        // a caption but not blank it.
        if (!c.text.empty()) b->setText(Q(c.text));
        if (s.kind == CtlKind::Radio && !c.checked) {
          // An exclusive group cannot untick its checked button directly.
          auto* g = static_cast<QRadioButton*>(b)->group();
          // Lifting the exclusivity for a moment also allows a state with no radio ticked. The
          // order of the specs does not matter: ticking one radio later unticks the others of its
          // group.
          bool ex = g && g->exclusive();
          if (ex) g->setExclusive(false);
          b->setChecked(false);
          if (ex) g->setExclusive(true);
        } else {
          b->setChecked(c.checked);
        }
        break;
      }
      case CtlKind::Edit:
      case CtlKind::NumberEdit: {
        auto* e = static_cast<QLineEdit*>(w);
        // setText moves the cursor to the end and clears the undo history, so an equal text is not
        // written again.
        if (e->text() != Q(c.text)) e->setText(Q(c.text));
        e->setReadOnly(c.readOnly);
        break;
      }
      case CtlKind::Combo: {
        auto* box = static_cast<QComboBox*>(w);
        SetItems(box, c.items);
        // Icons are set on each push because a refilled box has new entries without icons.
        if (auto it = icons_.find(s.id); it != icons_.end())
          for (int i = 0; i < box->count(); ++i) box->setItemIcon(i, it->second(i));
        // Has to follow SetItems, since refilling resets the current entry. A value of -1 leaves
        // nothing selected.
        box->setCurrentIndex(c.sel);
        break;
      }
      case CtlKind::List: {
        auto* list = static_cast<QListWidget*>(w);
        SetItems(list, c.items);
        list->setCurrentRow(c.sel);
        break;
      }
      default:
        if (!c.text.empty()) {
          if (auto* l = qobject_cast<QLabel*>(w)) l->setText(Q(c.text));
          if (auto* b = qobject_cast<QPushButton*>(w)) b->setText(Q(c.text));
        }
        break;
    }
  }
  pushing_ = false;
}

// Typed text reaches the state only here, because OnUser connects no signal of a line edit. Call
// this before reading the state for storing. Entries, visibility and enabling are not read back,
// as the rules alone set them.
void PageBinder::Pull() {
  for (const ControlSpec& s : specs_) {
    if (s.id < 0) continue;
    QWidget* w = Widget(s.id);
    ControlState& c = state_[s.id];
    switch (s.kind) {
      case CtlKind::Check:
      case CtlKind::Radio:
        c.checked = static_cast<QAbstractButton*>(w)->isChecked();
        break;
      case CtlKind::Edit:
      case CtlKind::NumberEdit:
        c.text = static_cast<QLineEdit*>(w)->text().toStdString();
        break;
      case CtlKind::Combo:
        c.sel = static_cast<QComboBox*>(w)->currentIndex();
        break;
      case CtlKind::List:
        c.sel = static_cast<QListWidget*>(w)->currentRow();
        break;
      default:
        break;
    }
  }
}

// The function is kept and called at the next Push with each entry's position. Only a combo gets
// the icon size.
void PageBinder::SetItemIcons(int id, std::function<QIcon(int)> icon) {
  icons_[id] = std::move(icon);
  if (auto* box = qobject_cast<QComboBox*>(Widget(id))) box->setIconSize(QSize(28, 14));
}

// The Pull has to come first: the Push at the end writes the whole state, so text typed since the
// last rule would otherwise be overwritten by the older value.
void PageBinder::Run(const std::function<void()>& rule) {
  if (pushing_) return;
  Pull();
  rule();
  Push();
}

// Buttons use clicked, which setChecked does not emit, so ticks set by code start no rule. Combos
// and lists do signal changes made by code, which is why Run checks pushing_. An id without a
// widget is ignored.
void PageBinder::OnUser(int id, std::function<void()> rule) {
  QWidget* w = Widget(id);
  if (!w) return;
  auto run = [this, rule = std::move(rule)] { Run(rule); };
  if (auto* box = qobject_cast<QComboBox*>(w))
    connect(box, &QComboBox::currentIndexChanged, this, run);
  else if (auto* list = qobject_cast<QListWidget*>(w))
    connect(list, &QListWidget::currentRowChanged, this, run);
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    connect(b, &QAbstractButton::clicked, this, run);
}

// The filter reaches only children that exist now, so create it after the page's controls are
// built.
PageKeyFilter::PageKeyFilter(QWidget* page) : QObject(page), page_(page) {
  page->installEventFilter(this);
  for (QWidget* w : page->findChildren<QWidget*>()) w->installEventFilter(this);
}

// The filter sees a key before the widget does, so Up and Down leave a focused combo or list
// without changing its entry. Returning true ends the event there.
bool PageKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // The host's OK and Cancel keep their Enter.
      int id = w->property("ctlId").toInt();
      // A widget without the ctlId property gives 0 here and so matches neither button.
      if (qobject_cast<QPushButton*>(w) && (id == 1 || id == 2)) return false;
      [[fallthrough]];
    }
    case Qt::Key_Down:
      FocusStep(w, true);
      return true;
    case Qt::Key_Up:
      FocusStep(w, false);
      return true;
    case Qt::Key_Escape:
      return true;
    default:
      return false;
  }
}

}  // namespace es
