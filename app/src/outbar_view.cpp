/*
 * Builds the command bar from two static tables, one of groups and one giving each command its
 * label and checks, and runs what its buttons send. A click carries its command id to OnCommand,
 * which makes the checks the table asks for, builds a context from the frame and then runs a
 * registered action or the bar's own work. Entries of the attachments popup take the same path, so
 * they meet the same checks. Buttons are found again by an object name that holds the id, and
 * UpdateItems greys those with nothing to run when the pane is shown or the frame's right pane
 * changes.
 */
#include "outbar_view.h"
#include "helpers.h"

#include <QCursor>
#include <QPointer>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

#include "matchedit/HelpWindow.h"
#include "app_strings.h"
#include "bout_sele_view.h"
#include "competition_service.h"
#include "controls.h"
#include "datastore/DateBise.h"
#include "jobs.h"
#include "eventsetup/SelectionHooks.h"
#include "main_frame.h"
#include "matchedit/MainDataSever.h"
#include "pairvix_app.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "report/ReportEvent.h"

namespace {
QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }

// Bits that OnCommand tests one by one. ID_REPORT_RANKING, for example, carries 1 + 4 + 8 = 13: an
// open file and a started group are required, then the warning may be shown. A value of 0 lets a
// command run with no file open.
enum Check : unsigned {
  kOpen = 1,
  kUnlocked = 2,
  kStarted = 4,
  kWarn = 8,            // the finished warning
  kWarnIfStarted = 16,  // the finished warning only once the group has started
};

// One row for each command id. An id without a row has an empty label, and OnCommand ignores it.
struct CommandSpec {
  int id;
  int label;    // string of the command's menu text
  unsigned checks;
};

// Menu 134: every command of the bar and of its 32826 popup.
const std::map<int, CommandSpec>& specs() {
  static const std::map<int, CommandSpec> m = [] {
    const CommandSpec list[] = {
        {ID_EDIT_COMPETE, 41100, kOpen | kUnlocked},
        {ID_EDIT_GROUP, 41101, kOpen | kUnlocked},
        {ID_RECALC, 41102, kOpen | kUnlocked | kStarted},
        {ID_GRADE, 41103, kOpen | kUnlocked},
        {ID_SCHEDULE, 41104, kOpen},
        {ID_EXPORT_FILE, 41105, kOpen},
        {ID_FIND, 41106, kOpen},
        {ID_PROGRAMME, 41107, kOpen},
        {ID_QRCODE, 41108, kOpen},
        {ID_REPORT_DISK, 41109, kOpen},
        {ID_REPORT_NAME, 41110, kOpen},
        {ID_REPORT_NAMEFROM, 41111, kOpen},
        {ID_REPORT_DJJFK, 41112, kOpen | kStarted},
        {ID_REPORT_JFCAR, 41113, kOpen},
        {ID_REPORT_DJBP, 41114, kOpen | kStarted},
        {ID_REPORT_COUNT, 41115, kOpen | kStarted},
        {ID_REPORT_RANKING, 41116, kOpen | kStarted | kWarn},
        {ID_REPORT_RESULTS, 41117, kOpen | kWarnIfStarted},
        {ID_REPORT_HONOUR, 41118, kOpen | kStarted | kWarn},
        {ID_REPORT_TEAM, 41119, kOpen | kStarted | kWarn},
        {ID_ATTACHMENTS, 41120, 0},
        {ID_SYS_SETTINGS, 41121, kUnlocked},
        {ID_RULE_SETS, 41122, 0},
        {ID_LEVEL_HANDICAP, 41123, kUnlocked},
        {ID_ONLINE_UPDATE, 41124, 0},
        {ID_HELP, 41125, 0},
        {ID_APP_ABOUT, 41126, 0},
        {ID_DOC_SCORESHEET, 41127, 0},
        {ID_DOC_INVITATION, 41128, 0},
        {ID_DOC_SPORTSMANSHIP, 41129, 0},
        {ID_DOC_PROTEST, 41130, 0},
        {ID_DOC_CEREMONY, 41131, 0},
        {ID_REPORT_ROLLCALL, 41132, kOpen},
        {ID_REPORT_DATASHEET, 41133, kOpen | kStarted},
    };
    std::map<int, CommandSpec> out;
    // Keyed by id, so of two rows with the same id the later one would silently win.
    for (const auto& c : list) out[c.id] = c;
    return out;
  }();
  return m;
}

// The commands whose work is the bar's own.
bool builtIn(int id) {
  // Keep this in step with the switch in OnCommand: a command handled there without a registered
  // action stays greyed unless it is listed here. ID_RECALC is the exception, as UpdateItems
  // decides it by the kind of group.
  switch (id) {
    case ID_EXPORT_FILE:
    case ID_FIND:
    case ID_ATTACHMENTS:
    case ID_DOC_SCORESHEET:
    case ID_DOC_INVITATION:
    case ID_DOC_SPORTSMANSHIP:
    case ID_DOC_PROTEST:
    case ID_DOC_CEREMONY:
    case ID_LEVEL_HANDICAP:
    case ID_HELP:
    case ID_APP_ABOUT:
      return true;
    default:
      return false;
  }
}
}  // namespace

// The order here is the display order, and a group's position is the index GroupHeader takes. Each
// id also needs a row in specs(), or its button has no text and does nothing.
const std::vector<COutbarView::Group>& COutbarView::Groups() {
  static const std::vector<Group> g = {
      {62508,
       {ID_EDIT_COMPETE, ID_EDIT_GROUP, ID_RECALC, ID_GRADE, ID_SCHEDULE, ID_EXPORT_FILE, ID_FIND}},
      {62509,
       {ID_PROGRAMME, ID_QRCODE, ID_REPORT_DISK, ID_REPORT_NAME, ID_REPORT_NAMEFROM, ID_REPORT_DJJFK,
        ID_REPORT_JFCAR, ID_REPORT_DJBP, ID_REPORT_COUNT, ID_REPORT_RANKING, ID_REPORT_RESULTS,
        ID_REPORT_HONOUR, ID_REPORT_TEAM, ID_ATTACHMENTS}},
      {62510,
       {ID_SYS_SETTINGS, ID_RULE_SETS, ID_LEVEL_HANDICAP, ID_ONLINE_UPDATE, ID_HELP, ID_APP_ABOUT}},
  };
  return g;
}

// Forms opened as documents and two reports run as actions share this list; OnCommand tells them
// apart by id.
const std::vector<int>& COutbarView::AttachmentItems() {
  static const std::vector<int> v = {ID_DOC_SCORESHEET, ID_DOC_INVITATION, ID_DOC_SPORTSMANSHIP,
                                     ID_DOC_PROTEST,    ID_DOC_CEREMONY,   ID_REPORT_ROLLCALL,
                                     ID_REPORT_DATASHEET};
  return v;
}

// The empty result for other ids is what OpenDocument takes as "not a document", so a new form
// needs its case here as well as in OnCommand.
std::string COutbarView::DocumentFile(int id) {
  switch (id) {
    case ID_DOC_SCORESHEET: return "grf/棋类对局记录纸.rtf";
    case ID_DOC_INVITATION: return "grf/比赛邀请协议书.rtf";
    case ID_DOC_SPORTSMANSHIP: return "grf/体育道德风尚奖评比条件及办法.rtf";
    case ID_DOC_PROTEST: return "grf/抗议申请表.rtf";
    case ID_DOC_CEREMONY: return "grf/开闭幕式程序.rtf";
    default: return {};
  }
}

bool COutbarView::OpenDocument(int id) {
  const std::string file = DocumentFile(id);
  if (file.empty()) return false;
  // The shipped form is copied into the data folder the first time, where
  // the organiser may change it as the report templates.
  const std::string path = pf::JoinPath(GetDocumentsDir(), file);
  rp::EnsureTemplate(path);
  // The file itself is looked for, since no result of the copying is taken. The loaded text serves
  // as the format, with the path as its one argument.
  if (!pf::FileExists(path)) {
    ui::MessageBox(pf::Format(pf::LoadStr(IDS_FILE_MISSING).c_str(), path.c_str()));
    return false;
  }
  // A form nothing opens is said by the shell's open.
  return es::ShellExecute("open", path);
}

QString COutbarView::Label(int id) {
  auto it = specs().find(id);
  return it == specs().end() ? QString() : S(it->second.label);
}

bool COutbarView::Available(int id) { return builtIn(id) || HasCommandAction(id); }

COutbarView::COutbarView(CMainFrame* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  setObjectName("COutbarView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pager_ = new CXTPagerCtrl(this);
  pager_->setObjectName("ctl1003");
  layout->addWidget(pager_);
  build();
}

// Meant to run once, from the constructor: items_ and headers_ are only appended to, so a second
// call would leave the old buttons in both lists.
void COutbarView::build() {
  bar_ = new QWidget;
  bar_->setObjectName("ctl1124");
  auto* v = new QVBoxLayout(bar_);
  v->setContentsMargins(2, 2, 2, 2);
  v->setSpacing(1);
  int index = 0;
  for (const Group& g : Groups()) {
    auto* header = new QToolButton(bar_);
    header->setObjectName(QString("group%1").arg(index++));
    header->setText(S(g.titleId));
    header->setCheckable(true);
    // Groups start open. The checked state doubles as the body's visibility through the toggled
    // connection below, so the first click folds the group.
    header->setChecked(true);
    header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = header->font();
    f.setBold(true);
    header->setFont(f);
    v->addWidget(header);
    headers_.push_back(header);
    auto* body = new QWidget(bar_);
    auto* bv = new QVBoxLayout(body);
    bv->setContentsMargins(8, 0, 0, 4);
    bv->setSpacing(0);
    for (int id : g.items) {
      auto* b = new QToolButton(body);
      // The name is the only place the button keeps its id. Item compares it whole and UpdateItems
      // reads the number after "cmd", so the prefix must stay three characters long.
      b->setObjectName(QString("cmd%1").arg(id));
      b->setText(Label(id));
      b->setAutoRaise(true);
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      connect(b, &QToolButton::clicked, this, [this, id] { OnCommand(id); });
      bv->addWidget(b);
      items_.push_back(b);
    }
    connect(header, &QToolButton::toggled, body, &QWidget::setVisible);
    v->addWidget(body);
  }
  v->addStretch(1);
  pager_->SetChild(bar_);
  UpdateItems();
  // Another group may have become current.
  if (frame_) connect(frame_, &CMainFrame::rightPaneChanged, this, &COutbarView::UpdateItems);
  pager_->RecalcSize();
}

// Finds bar buttons only; a command that is just in the attachments popup, such as ID_DOC_PROTEST,
// gives null.
QToolButton* COutbarView::Item(int id) const {
  for (QToolButton* b : items_)
    if (b->objectName() == QString("cmd%1").arg(id)) return b;
  return nullptr;
}

QWidget* COutbarView::GroupHeader(int index) const {
  return index >= 0 && index < static_cast<int>(headers_.size()) ? headers_[index] : nullptr;
}

void COutbarView::UpdateItems() {
  for (QToolButton* b : items_) {
    // Drops the three letters of "cmd": a button named "cmd120" yields 120.
    const int id = b->objectName().mid(3).toInt();
    bool on = Available(id);
    // The recompute of a knockout group needs no dialog.
    if (id == ID_RECALC && !on && frame_ && !frame_->JobRunning()) {
      // OnCommand tests the same two types before it skips the action for ID_RECALC; change both
      // together. While a job runs the group is not asked for, and the button stays grey until a
      // later update.
      const GroupState g = frame_->Service().CurrentGroup();
      on = g.present && (g.BpType == 3 || g.BpType == 4);
    }
    b->setEnabled(on);
  }
}

void COutbarView::showEvent(QShowEvent* e) {
  // Availability may have changed while the pane was hidden, for instance when an action was
  // registered after the bar was built.
  UpdateItems();
  QWidget::showEvent(e);
}

// ---- checks ----

bool COutbarView::checkOpen() const {
  // A missing frame counts as no open file, so commands with kOpen may use frame_ without testing
  // it once this has passed.
  if (frame_ && frame_->Service().IsFileOpen()) return true;
  ui::MessageBox(pf::LoadStr(370));
  return false;
}

bool COutbarView::checkUnlocked() const {
  CMainDataSever* dm = frame_ ? frame_->Service().DataManager() : nullptr;
  // With no frame or data manager there is nothing to lock, so the check passes; any Lock value
  // other than 0 refuses.
  if (!dm || dm->Lock == 0) return true;
  ui::MessageBox(pf::LoadStr(62462));
  return false;
}

bool COutbarView::checkStarted() const {
  const GroupState g = frame_ ? frame_->Service().CurrentGroup() : GroupState{};
  // A doneBout of 0 already counts as started; only a negative value, or no current group, is
  // refused.
  if (g.present && g.doneBout >= 0) return true;
  ui::MessageBox(pf::LoadStr(IDS_CREATE_MATCH_FIRST));
  return false;
}

void COutbarView::finishedWarning() const {
  CMainDataSever* dm = frame_ ? frame_->Service().DataManager() : nullptr;
  // This informs and never refuses: the command goes on after the message is closed.
  if (dm && dm->pSysParameter && StandingsMayLag(dm->pSysParameter->pCurGroup)) ui::MessageBox(pf::LoadStr(62563));
}

CommandContext COutbarView::context() { return FrameCommandContext(frame_, this); }

// ---- commands ----

void COutbarView::OnCommand(int id) {
  auto it = specs().find(id);
  if (it == specs().end()) return;
  const unsigned checks = it->second.checks;
  // The first check that fails shows its own message and ends the command, so the user sees one
  // refusal, not several. The file comes first because the later checks ask about what is in it.
  if ((checks & kOpen) && !checkOpen()) return;
  if ((checks & kUnlocked) && !checkUnlocked()) return;
  if ((checks & kStarted) && !checkStarted()) return;
  if (checks & kWarn) finishedWarning();
  if (checks & kWarnIfStarted) {
    // The state is tested directly because checkStarted would show a message and these results may
    // also be printed before the start. frame_ is known to be set, as the table gives this flag
    // only together with kOpen.
    const GroupState g = frame_->Service().CurrentGroup();
    if (g.present && g.doneBout >= 0) finishedWarning();
  }
  CommandContext ctx = context();

  switch (id) {
    case ID_EDIT_COMPETE: {
      if (!HasCommandAction(id)) return;
      // LoadRoots comes before the action and UpdataRoots only after its OK, so a cancelled edit
      // returns without the second call.
      if (ctx.dm) ctx.dm->LoadRoots();
      if (!RunCommandAction(id, ctx).ok) return;
      if (ctx.dm) ctx.dm->UpdataRoots();
      if (frame_->TitleBar()) frame_->TitleBar()->update();
      return;
    }
    case ID_EDIT_GROUP: {
      // The settings, the points they score again and the standings of
      // every round under them (a new ranking order places every round
      // anew) are stored as one; only the rows that moved are written.
      CommandResult r;
      CMainDataSever* dm = ctx.dm;
      // Captured by reference, so the body sees the value held while it runs; when that is null,
      // SaveChanged is skipped.
      ResultStore* store = nullptr;
      // The refusal callback keeps its own copy of this guarded pointer, which turns null if the
      // frame is destroyed first.
      QPointer<CMainFrame> frame(frame_);
      ResultStore::Run(
          dm, this, store,
          [&] {
            r = RunCommandAction(id, ctx);
            if (!r.ok || !dm) return;
            // The order matters: the rivals' scores are renewed only when the action set its flag,
            // and the current round is set again only if that call returned nonzero. Both precede
            // SumStandings, which would otherwise add up the old points.
            if (r.flag && dm->UpdatRivalScore() != 0) dm->SetStirplayer(dm->CurBout, false);
            const GroupState g = frame_->Service().CurrentGroup();
            if (!g.present || g.doneBout < 0) return;
            // Summing may leave another round current. If round 3 was shown and CurBout is 7
            // afterwards, SetStirplayer puts 3 back before the changes are saved.
            const int shown = dm->CurBout;
            SumStandings(frame_->Service(), true, {});
            if (dm->CurBout != shown) dm->SetStirplayer(shown, false);
            if (store) store->SaveChanged(dm);
          },
          // Refused: the group and its records are read again from the file.
          [frame] {
            if (frame) frame->RunSwitchGroup();
          });
      if (!r.ok) return;
      if (frame_->TitleBar()) frame_->TitleBar()->update();
      frame_->PostRefreshView(r.flag ? 2 : 1);
      return;
    }
    case ID_RECALC: {
      const GroupState g = frame_->Service().CurrentGroup();
      int all = 0;
      // Types 3 and 4 go straight to the recompute with all = 0. For other groups the action must
      // return OK first, and its flag chooses between 1 and 0.
      if (!(g.BpType == 3 || g.BpType == 4)) {
        const CommandResult r = RunCommandAction(id, ctx);
        if (!r.ok) return;
        all = r.flag ? 1 : 0;
      }
      // "Done" once the recompute has run, not when it could not start.
      if (frame_->OnRunRecalc(all)) ui::MessageBox(pf::LoadStr(62489));
      return;
    }
    case ID_QRCODE: {
      // The code needs a positive event_id; without one the user gets a message and the action is
      // not run.
      if (!ctx.dm || !ctx.dm->pSysParameter || ctx.dm->pSysParameter->event_id <= 0) {
        ui::MessageBox(pf::LoadStr(261));
        return;
      }
      RunCommandAction(id, ctx);
      return;
    }
    case ID_EXPORT_FILE:
      if (ctx.db) ctx.db->Output(0);
      return;
    case ID_FIND:
      frame_->PostFindInView();
      return;
    case ID_ATTACHMENTS:
      showAttachments();
      return;
    case ID_DOC_SCORESHEET:
    case ID_DOC_INVITATION:
    case ID_DOC_SPORTSMANSHIP:
    case ID_DOC_PROTEST:
    case ID_DOC_CEREMONY:
      OpenDocument(id);
      return;
    case ID_LEVEL_HANDICAP:
      // A registered action takes precedence; the data manager's own SetLevelman is the fallback
      // that keeps this command available without one.
      if (HasCommandAction(id))
        RunCommandAction(id, ctx);
      else if (ctx.dm)
        ctx.dm->SetLevelman();
      return;
    case ID_HELP:
      help::OpenProgramHelp();
      return;
    case ID_APP_ABOUT: {
      if (HasCommandAction(id)) {
        RunCommandAction(id, ctx);
        return;
      }
      CAboutDlg about(this);
      about.exec();
      return;
    }
    default:
      // The remaining commands, most reports among them, need nothing after their action, so its
      // result is not looked at.
      RunCommandAction(id, ctx);
      return;
  }
}

void COutbarView::showAttachments() {
  // The menu is built afresh each time so that its entries show the present availability. The old
  // one is deleted later, from the event loop, since it may still be handling an event.
  if (popup_) popup_->deleteLater();
  popup_ = new QMenu(this);
  popup_->setObjectName("menu134popup2");
  for (int id : AttachmentItems()) {
    QAction* a = popup_->addAction(Label(id));
    a->setObjectName(QString("cmd%1").arg(id));
    a->setData(id);
    a->setEnabled(Available(id));
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  }
  // popup() returns at once, unlike exec(), so the menu must outlive this call; that is why it is
  // on the heap and held in popup_.
  popup_->popup(QCursor::pos());
}
