#pragma once
// CUpVantoraWeb: the dialog that publishes the competition to the platform
// in one pass (event, committee, partners, rating rules, each chosen group's
// settings, entrants, schedule, pairings and standings, a results table,
// level titles, caches, the players' notice and a cloud backup). The steps
// run on a worker thread and show one line each; the change marks of table
// WebTb let the next run skip what has not changed.
#include <QDialog>
#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "matchedit/listex.h"
#include "webpublish/export.h"

class CLinkVantora;
class CMainDataSever;
class CWebRequest;
class QListWidget;
class QPushButton;
class QTimer;
struct Rank_Level;
struct fGroup;

class WP_API CUpVantoraWeb : public QDialog {
  Q_OBJECT
 public:
  // One push of a group's rounds to the partner platform, on a thread of its
  // own with a platform object of its own.
  struct SeandPt_dat {
    std::thread thread;
    std::unique_ptr<CLinkVantora> link;
    long groupId = 0;
    int first = 0;
    int last = 0;
    std::atomic<bool> done{false};
  };

  CUpVantoraWeb(CWebRequest* web, CMainDataSever* dm, QWidget* parent = nullptr);
  ~CUpVantoraWeb() override;
  // Runs the sequence and returns when the user closes the dialog.
  int DoModal();

  // Inputs, set between construction and DoModal.
  CListEx<fGroup*>* pGroups = nullptr;
  CListEx<Rank_Level*>* pRankLevels = nullptr;
  std::string strResults;
  std::string strResultsName;
  int bRanking = 0;
  int bShowToop = 0;
  int bSchedule = 0;
  bool bEventResults = false;
  // Output: 1 once the sequence reached its last step.
  int bDone = 0;

  // The clock the schedule checks read (the system's by default).
  std::function<std::time_t()> Clock;

  // Every round of the group has a complete schedule text.
  bool isSchedule(fGroup* group) const;
  // False once round `round`'s start or end time has come; true otherwise
  // (also without a usable schedule text).
  bool isTimeEnd(fGroup* group, int round) const;
  bool conSeandPlatformPush(long groupId, int first, int last, bool show);
  // Gives the chosen groups the GUID of the platform's group of the same
  // name.
  void Duplicate_Group(CLinkVantora* link);

  // True while the worker runs.
  bool Running() const { return running_; }

 protected:
  void reject() override;

 private:
  void Start();
  void Sequence();
  bool GroupSteps(CLinkVantora& link, fGroup* g, bool& ok, std::string& groupIds, std::string& notices);
  void AddLine(const std::string& text, bool select = true);
  void JoinPushes();
  bool BackupSnapshot(CLinkVantora& link);

  CWebRequest* web_ = nullptr;
  CMainDataSever* dm_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer* timer_ = nullptr;
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::mutex linkMu_;
  CLinkVantora* link_ = nullptr;  // the running sequence's, for Cancel
  // Set by Cancel, Escape and the close box: every exchange of the sequence
  // and of its pushes ends then, the backup's upload included.
  std::atomic<bool> cancelled_{false};
  CListEx<SeandPt_dat*> pushes_{10};
  std::vector<std::string> steps_;
};

// Runs the publish dialog modally for the competition of `dm` with the
// groups of `groups` (null: no group steps) and the options of the publish
// command; returns the dialog's bDone.
WP_API int RunPublishDialog(CMainDataSever* dm, QWidget* parent, CListEx<fGroup*>* groups, int bRanking = 0,
                            int bShowToop = 0, int bSchedule = 0);
// Runs it for a results table of the report library: the table text and its
// proposed name, and the level titles earned (null: none; the dialog takes
// and frees the entries it reports).
WP_API int RunPublishResultsDialog(CMainDataSever* dm, QWidget* parent, const std::string& text,
                                   const std::string& tableName, CListEx<Rank_Level*>* levels,
                                   bool eventResults = false);
