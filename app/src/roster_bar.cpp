#include "roster_bar.h"

#include <QBoxLayout>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <string>

#include "lots/BalotShow.h"
#include "match_creation.h"
#include "matchedit/MainDataSever.h"
#include "roster_dialogs.h"

RosterBar AddRosterBar(QWidget* view, QBoxLayout* layout, const char* editText, bool withDistribute) {
  auto* bar = new QHBoxLayout;
  layout->addLayout(bar);
  auto mk = [&](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), view);
    b->setObjectName(name);
    bar->addWidget(b);
    return b;
  };
  RosterBar r;
  r.add = mk("addButton", "添加");
  r.import = mk("importButton", "批量导入");
  r.remove = mk("deleteButton", "删除");
  r.edit = mk("editButton", editText);
  r.computerDraw = mk("computerDrawButton", "电脑抽签");
  r.manualDraw = mk("manualDrawButton", "手工抽签");
  r.createMatch = mk("createMatchButton", "创建比赛");
  if (withDistribute) r.distribute = mk("distributeButton", "分配到它组");
  r.help = mk("helpButton", "帮助");
  QObject::connect(r.help, &QPushButton::clicked, view, &OpenRosterHelp);
  r.download = mk("downloadButton", "报名下载");
  r.levelSync = mk("levelSyncButton", "等级同步");
  bar->addStretch();
  return r;
}

void ShowHandNumberingMenu(QWidget* view, CMainDataSever* dm, player* head, const std::function<void()>& after) {
  if (!dm || !head) return;
  QMenu menu(view);
  menu.setObjectName("manualDrawMenu");
  QAction* quick = menu.addAction(QString::fromUtf8("快速抽签"), view, [head, after] {
    if (GetMatchEngines().QuickNumbering(head)) after();
  });
  quick->setEnabled(GetMatchEngines().HasQuickNumbering());
  menu.addAction(QString::fromUtf8("运动员上台自主抽签"), view, [view, dm, head, after] {
    const std::string title = dm->pSysParameter ? dm->pSysParameter->title : std::string();
    CBalotShow show;
    if (show.BallotStart(head, title, view)) after();
  });
  menu.exec(QCursor::pos());
}

bool RosterEditable(const fGroup* g, const CMainDataSever* dm) { return g && dm && !g->BoutExit && !dm->Lock; }
