#pragma once
// A main frame over the real libraries with the program's own bars and start
// page, on competition files made in the test's data folder.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "commands.h"
#include "datastore/DateBise.h"
#include "eventsetup/SelectionHooks.h"
#include "job_manager.h"
#include "library_service.h"
#include "main_frame.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "outbar_view.h"
#include "panes.h"
#include "platform/folders.h"
#include "platform/ui.h"
#include "start_view.h"
#include "test_support.h"
#include "title_bar.h"
#include "pdf_text.h"

namespace bars {

inline void Settle(int ms = 60) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

inline std::string DatDir() {
  const std::string d = pf::JoinPath(GetDocumentsDir(), "dat");
  std::error_code ec;
  std::filesystem::remove_all(d, ec);
  std::filesystem::create_directories(d, ec);
  return d;
}

inline bool MakeCompetition(const std::string& path, const std::string& title,
                            std::vector<me::fixture::GroupSpec> groups = {}) {
  CDateBise db;
  me::fixture::Spec spec;
  spec.title = title;
  spec.groupList = std::move(groups);
  const bool ok = me::fixture::BuildCompetition(db, path, spec);
  db.CloseMDB(true);
  return ok;
}

// A competition of one group `g` whose entrants (and rounds) `e` describes.
inline bool MakeGroupFile(const std::string& path, const me::fixture::GroupSpec& g,
                          const me::fixture::EntrantsSpec& e) {
  CDateBise db;
  me::fixture::Spec spec;
  spec.groupList = {g};
  spec.perGroup = [&](CDateBise& d, int, int id) { return !me::fixture::AddEntrants(d, id, e).empty(); };
  const bool ok = me::fixture::BuildCompetition(db, path, spec);
  db.CloseMDB(true);
  return ok;
}

// A points group of `players` entrants with `rounds` rounds played (every
// result set) out of `planned`; `edit` changes the group row first.
inline bool MakePointsFile(const std::string& path, int players, int rounds, short planned = 7,
                           const std::function<void(me::fixture::GroupSpec&)>& edit = {}) {
  me::fixture::GroupSpec g;
  g.Bout = planned;
  g.doneBout = static_cast<short>(rounds - 1);
  if (edit) edit(g);
  me::fixture::EntrantsSpec e;
  e.players = players;
  e.rounds = rounds;
  return MakeGroupFile(path, g, e);
}

// Runs `act` on the next modal dialog named `name` once it shows; the
// returned watcher is gone once it acted (delete it when none showed).
inline QTimer* WhenShown(const QString& name, std::function<void(QDialog*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d || d->objectName() != name) return;
    timer->stop();
    timer->deleteLater();
    act(d);
  });
  timer->start();
  return timer;
}

// Dialogs and messages a worker thread asks for run on the test's (UI)
// thread, as in the program; undone with ui::SetUiInvoker(nullptr, nullptr).
inline void RouteWorkerDialogsToUiThread() {
  ui::SetUiInvoker(
      [](std::function<void()> call, bool wait) {
        QMetaObject::invokeMethod(qApp, std::move(call), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
      },
      [] { return QThread::currentThread() == qApp->thread(); });
}

// Registers the program's views for one test and takes them away afterwards,
// with every command action and seam.
class BarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCommandActions();
    RegisterMainProgramViews();
    es::SetShellHook([this](const std::string& verb, const std::string& target) {
      shell.push_back(verb + " " + target);
      return true;
    });
    pf::test::Ui()->Clear();
    dat = DatDir();
  }
  void TearDown() override {
    frame.reset();
    ClearCommandActions();
    RegisterNavigationBarFactory(nullptr);
    RegisterTitleBarFactory(nullptr);
    RegisterPaneFactory(PaneKind::Start, nullptr);
    es::SetShellHook(nullptr);
    es::SetOpenFileDialogHook(nullptr);
  }

  // Opens a competition file in the service, as the start-up does.
  bool Open(const std::string& path) {
    if (!svc.OpenCandidate(path, true)) return false;
    svc.AdoptCandidate();
    svc.LoadCompetition();
    return true;
  }
  CMainFrame& Frame() {
    if (!frame) {
      frame = std::make_unique<CMainFrame>(svc, jobs);
      frame->resize(1400, 800);
      frame->show();
      Settle(30);
    }
    return *frame;
  }
  COutbarView* Nav() { return qobject_cast<COutbarView*>(Frame().NavigationBar()); }
  CTitleDlgbar* Title() { return qobject_cast<CTitleDlgbar*>(Frame().TitleBar()); }
  CMainDataSever* Dm() { return svc.DataManager(); }
  fGroup* Group() { return Dm()->pSysParameter ? Dm()->pSysParameter->pCurGroup : nullptr; }

  // A fake action for `id` that counts its runs.
  void Fake(int id, CommandResult result = {true, false}) {
    RegisterCommandAction(id, [this, id, result](CommandContext&) {
      ++ran[id];
      return result;
    });
  }

  LibraryService svc;
  JCThreadManager jobs;
  std::unique_ptr<CMainFrame> frame;
  std::string dat;
  std::vector<std::string> shell;
  std::map<int, int> ran;
};

// The text of a PDF as pdftotext lays it out.
inline std::string PdfText(const std::string& path) { return pf::test::PdfText(path, true); }

}  // namespace bars
