/*
 * Builds the row of buttons above a roster list and runs its hand-numbering menu. AddRosterBar
 * connects only the help button and returns the others for the view to connect. The menu calls
 * back once numbers were given, so the view can refresh.
 */
#include "roster_bar.h"

#include <QBoxLayout>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <string>

#include "lots/BalotShow.h"
#include "match_creation.h"
#include "matchedit/MainDataSever.h"
#include "platform/strings.h"
#include "roster_dialogs.h"

RosterBar AddRosterBar(QWidget* view, QBoxLayout* layout, int editText, bool withDistribute) {
  auto* bar = new QHBoxLayout;
  layout->addLayout(bar);
  // Buttons appear in the order of these calls; the numbers are string ids for the captions.
  auto mk = [&](const char* name, int text) {
    auto* b = new QPushButton(QString::fromStdString(pf::LoadStr(text)), view);
    b->setObjectName(name);
    bar->addWidget(b);
    return b;
  };
  RosterBar r;
  r.add = mk("addButton", 95);
  r.import = mk("importButton", 70927);
  r.remove = mk("deleteButton", 41164);
  r.edit = mk("editButton", editText);
  r.computerDraw = mk("computerDrawButton", 70902);
  r.manualDraw = mk("manualDrawButton", 70928);
  r.createMatch = mk("createMatchButton", 62569);
  // Without the flag this pointer stays null, so callers must test it before connecting.
  if (withDistribute) r.distribute = mk("distributeButton", 274);
  r.help = mk("helpButton", 41125);
  QObject::connect(r.help, &QPushButton::clicked, view, &OpenRosterHelp);
  r.download = mk("downloadButton", 70929);
  r.levelSync = mk("levelSyncButton", 70930);
  bar->addStretch();
  return r;
}

void ShowHandNumberingMenu(QWidget* view, CMainDataSever* dm, player* head, const std::function<void()>& after) {
  if (!dm || !head) return;
  QMenu menu(view);
  menu.setObjectName("manualDrawMenu");
  QAction* quick = menu.addAction(QString::fromStdString(pf::LoadStr(70925)), view, [head, after] {
    // A false result skips the callback, as does a drawing that BallotStart reports as not done.
    if (GetMatchEngines().QuickNumbering(head)) after();
  });
  quick->setEnabled(GetMatchEngines().HasQuickNumbering());
  menu.addAction(QString::fromStdString(pf::LoadStr(70926)), view, [view, dm, head, after] {
    const std::string title = dm->pSysParameter ? dm->pSysParameter->title : std::string();
    CBalotShow show;
    if (show.BallotStart(head, title, view)) after();
  });
  // Blocks until the menu closes, which lets the menu live on the stack.
  menu.exec(QCursor::pos());
}

bool RosterEditable(const fGroup* g, const CMainDataSever* dm) { return g && dm && !g->BoutExit && !dm->Lock; }
