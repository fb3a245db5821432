#pragma once
// The commands of the navigation bar and the title bar, and how the code that
// does their work joins the program.
//
// Most commands open a dialog or print a report of another library. The bars
// own the checks each command makes (a competition is open, the data lock is
// off, the group has started, the finished warning, in that order) and what
// follows an OK; the work itself is an action registered under the command
// id. A command whose action is not registered is shown greyed and does
// nothing: it never pretends to have run.
//
// To make a command work, register its action once at start-up (in the
// program's registration routine, RegisterMainProgramViews or a routine it
// calls), e.g. for the table-card report:
//
//   RegisterCommandAction(32793, [](CommandContext& c) {
//     CReportPrint::m_pDataSever = c.dm;       // the report set-up
//     CReportPrint::m_nBout = c.dm->CurBout;
//     CReportPrint().ReportDisk();
//     return CommandResult{true};
//   });
//
// The action runs only after the command's checks passed. Its result says
// whether the user confirmed (ok) and, for the commands whose follow-up
// depends on it, the dialog's flag: "changed" for 32774, "recompute every
// round" for 32789.
#include <functional>
#include <string>

class CMainFrame;
class CompetitionService;
class CMainDataSever;
class CDateBise;
class QWidget;

struct CommandContext {
  CMainFrame* frame = nullptr;
  CompetitionService* svc = nullptr;
  CMainDataSever* dm = nullptr;  // null where the program runs without the data manager
  CDateBise* db = nullptr;
  QWidget* parent = nullptr;
};

struct CommandResult {
  bool ok = false;
  bool flag = false;
};

using CommandAction = std::function<CommandResult(CommandContext&)>;

// Registers (or, with an empty action, removes) the action of a command id.
void RegisterCommandAction(int id, CommandAction action);
bool HasCommandAction(int id);
// Runs the registered action; {false,false} when there is none.
CommandResult RunCommandAction(int id, CommandContext& ctx);
// Removes every registered action (tests start from a clean table).
void ClearCommandActions();
// The context of a command run from `frame`'s window, dialogs over `parent`.
CommandContext FrameCommandContext(CMainFrame* frame, QWidget* parent);

// Registers the program's own views and bars (navigation bar, title bar,
// start page) with the frame's factories. Called once before the frame is
// built.
void RegisterMainProgramViews();

// Command ids of the bars.
enum : int {
  ID_EDIT_COMPETE = 32772,
  ID_EDIT_GROUP = 32774,
  ID_RECALC = 32789,
  ID_GRADE = 32806,
  ID_SCHEDULE = 32823,
  ID_EXPORT_FILE = 32807,
  ID_FIND = 32812,
  ID_PROGRAMME = 32825,
  ID_QRCODE = 32836,
  ID_REPORT_DISK = 32793,
  ID_REPORT_NAME = 32792,
  ID_REPORT_NAMEFROM = 32794,
  ID_REPORT_DJJFK = 32795,
  ID_REPORT_JFCAR = 32811,
  ID_REPORT_DJBP = 32796,
  ID_REPORT_COUNT = 32809,
  ID_REPORT_RANKING = 32814,
  ID_REPORT_RESULTS = 32797,
  ID_REPORT_HONOUR = 32798,
  ID_REPORT_TEAM = 32799,
  ID_ATTACHMENTS = 32826,
  ID_DOC_SCORESHEET = 32832,
  ID_DOC_INVITATION = 32828,
  ID_DOC_SPORTSMANSHIP = 32829,
  ID_DOC_PROTEST = 32830,
  ID_DOC_CEREMONY = 32831,
  ID_REPORT_ROLLCALL = 32845,
  ID_REPORT_DATASHEET = 32837,
  ID_SYS_SETTINGS = 32808,
  ID_RULE_SETS = 32815,
  ID_LEVEL_HANDICAP = 32824,
  ID_ONLINE_UPDATE = 32790,
  ID_HELP = 57670,
  ID_APP_ABOUT = 57664,
  // title bar
  ID_SWITCH_COMPETE = 32771,
  ID_SWITCH_GROUP = 1102,
  ID_ROSTER = 32801,
  ID_ROUNDS = 32802,
  ID_LOCK = 1107,
  ID_MESSAGES = 1152,
  ID_CLOUD = 1254,
  ID_PUBLISH = 32840,
  ID_WEB_EVENT_EDIT = 32839,
  ID_RESULTS_ADMIN = 32841,
  ID_REPORT_RATINGS = 32843,
  ID_REPORT_LEVELS = 32844,
};

// Seams of the title bar for work that joins later, registered like actions:
// the group chooser and the password check that ends the data lock.
struct fGroup;
using GroupChooser = std::function<fGroup*(CMainDataSever* dm)>;
void RegisterGroupChooser(GroupChooser chooser);
const GroupChooser& GetGroupChooser();
// True when the lock password was given (the stored digest is passed in).
using UnlockCheck = std::function<bool(const std::string& passWdDigest)>;
void RegisterUnlockCheck(UnlockCheck check);
const UnlockCheck& GetUnlockCheck();
// The platform-message fetch of the title bar's poll, in three steps so that
// only the UI thread touches the data manager: the registered function runs
// on the UI thread and captures what the request needs; the fetch it returns
// runs on the poll thread and must not touch the data manager; the store step
// that returns runs on the UI thread again, keeps the messages and gives
// their number, or -1 when the fetch failed.
using MessageStore = std::function<int()>;
using MessageRequest = std::function<MessageStore()>;
using MessageFetch = std::function<MessageRequest(CMainDataSever* dm)>;
void RegisterMessageFetch(MessageFetch fetch);
MessageFetch GetMessageFetch();
