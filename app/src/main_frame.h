#pragma once
// The one main window: title bar on top, the shared progress bar and the
// entrant counters in the status bar, and a two-pane splitter with the
// navigation bar on the left and, on the right, the view the state of the
// open competition asks for. The frame owns the pane switch, the requests
// for background jobs and the routine that opens a competition file.
#include <QMainWindow>
#include <QPointer>
#include <functional>

#include "competition_service.h"
#include "job_manager.h"
#include "panes.h"

class CXSplitterWnd;
class QLabel;
class QProgressBar;

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  CMainFrame(CompetitionService& svc, JCThreadManager& jobs, QWidget* parent = nullptr);
  ~CMainFrame() override;

  CompetitionService& Service() { return svc_; }
  JCThreadManager& Jobs() { return jobs_; }

  // The installed program version shown in the window title.
  float Version() const { return m_fVersion; }
  // "<file>-<title>v<version>", or "<title>v<version>" without a file.
  QString TitleFor(const QString& fileName) const;

  CPaneView* RightPane() const { return right_; }
  PaneKind RightPaneKind() const;
  QWidget* NavigationBar() const { return nav_; }
  QWidget* TitleBar() const { return titleBar_; }
  CXSplitterWnd* Splitter() const { return splitter_; }
  QProgressBar* ProgressBar() const { return progress_; }
  // Counters 0-2 of the status bar: entrants, withdrawn, playing.
  void SetStatusCounter(int index, const QString& text);
  // The entrant counters of the open group, as the views show them.
  void RefreshStatusCounts();
  QString StatusCounter(int index) const;

  // Opens a competition file (path compared as it stands); with `confirm`
  // asks before replacing an open competition. The open competition stays
  // open when the new file cannot be opened. True when opened and loaded.
  bool OpenCompetitionFile(const QString& path, const QString& title, bool confirm);
  // Makes the right pane a view of the kind; a view of the same kind is told
  // to refresh instead. False only when the view cannot be created.
  bool ReplaceRightPane(PaneKind kind);
  void ClearPanes();
  // Files dropped on the window: the first is opened when it is a
  // competition file, otherwise the user is told it is not.
  void DropFiles(const QStringList& paths);
  // The publish command run after the question of OnAskPublish.
  void SetPublishCommand(std::function<void()> cmd) { publish_ = std::move(cmd); }

  // True while a background job runs behind the wait dialog. The UI thread
  // keeps painting then, so views must not read the data manager's records
  // while this is set (the job may be replacing them).
  bool JobRunning() const { return jobRunning_; }

  // Thread-safe requests, queued to the UI thread.
  void PostSwitchPane(int wParam, int lParam);
  void PostReloadView();
  void PostRefreshView(int lParam = 0);
  void PostFindInView();

 public slots:
  // The pane switch: wParam 1 the start page; else lParam is a pane code
  // (0-6 the pairing systems' round views, 10 roster, 11 team roster,
  // 99 clear, 100 the current group's round view).
  void OnSwitchPane(int wParam, int lParam);
  // A hand-over from another start of the program (code 1: open the file).
  void OnCopyData(int code, const QString& path);
  void OnAskPublish();
  // A match was created: its round view, then the offer to publish it.
  void OnMatchCreated(int bpType);
  // Background jobs in the wait dialog; each returns when its job has ended.
  // False when the recompute could not start (the user was told).
  bool OnRunRecalc(int all);
  void OnRunSaveAll(int mode);
  void OnRunClearRounds();
  // Loads the group the competition record names (the title bar's switch).
  // Switches to the group `groupId` in a job (the group the competition
  // record names when none is given).
  void RunSwitchGroup();
  void RunSwitchGroup(int groupId);

 signals:
  // The user confirmed closing: the window is about to go.
  void closeConfirmed();
  // A new view took the right pane (the bars address the current view).
  void rightPaneChanged(CPaneView* view);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  PaneKind paneForState() const;
  PaneKind rosterKind() const;
  void setRightPane(CPaneView* view);
  void readVersion();
  // False when the job's worker could not be started (the user was told).
  bool runJob(JobFunction fn, void* param);
  // While a job or a dialog works on the open competition, which must not be
  // replaced under them: queues `retry` for a little later and says true.
  bool deferWhileBusy(std::function<void()> retry);

  CompetitionService& svc_;
  JCThreadManager& jobs_;
  float m_fVersion = 1.25f;
  QWidget* titleBar_ = nullptr;
  CXSplitterWnd* splitter_ = nullptr;
  QWidget* nav_ = nullptr;
  QPointer<CPaneView> right_;
  QProgressBar* progress_ = nullptr;
  QLabel* counters_[3] = {nullptr, nullptr, nullptr};
  std::function<void()> publish_;
  bool jobRunning_ = false;
};
