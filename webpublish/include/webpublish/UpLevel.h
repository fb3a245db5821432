#pragma once
// The level-title report of an association event: the candidates of the
// ticked groups with the title their grade bands give, the checks of every
// row, the upload to the platform group by group, the report page, and the
// players' management-fee state (the paid list, its cache file, orders).
// Plain classes: the wizard pages and the single dialog sit on top.
#include <json/json.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "webpublish/export.h"

class CMainDataSever;
struct fGroup;
struct stuctGrade;

// One player of a group being reported (a row of table achievement).
struct LevelCandidate {
  fGroup* group = nullptr;
  std::string name;      // blanks removed
  std::string team;
  std::string idNumber;  // cleaned
  short sex = 1;
  std::string native;
  std::string ratingClass;
  int rank = 0;
  float score = 0;
  std::string title;  // empty without a matching band
  int levelId = 0;    // 0 without a rating-list entry, or with a level step
  float ratingDiff = 0;
  int wins = 0;
  int losses = 0;
  int draws = 0;
  int games = 0;
  int gradeType = 0;  // 0 by rank, 1 by score, 2 by win rate
  short step = 0;
  float rating = 0;
  float ratingSum = 0;
  float opponentAverage = 0;
  float dp = 0;
  float dpBound = 0;
  int effectiveGames = 0;
  float we = 0;
  float w = 0;
  float weC = 0;
};

// Row states.
enum LevelRowState { kLevelReady = 0, kLevelUnpaid = -1, kLevelBadId = -2, kLevelReported = 1, kLevelRefused = 2 };

struct LevelRow {
  std::shared_ptr<LevelCandidate> candidate;
  std::string status;
  int state = kLevelReady;
};

// The band a value falls in: the title (or "原等级+n" for a band that steps
// the player's level) and the step; an empty title without a match.
struct GradeMatch {
  std::string title;
  short step = 0;
};
// Bands whose category differs from a non-empty `category` are skipped. By
// rank (method 0) a band takes values above the previous band's threshold up
// to its own (the first from `limit`); by score or win rate (1, 2) values
// from its threshold up to below the previous one (the first up to `limit`).
WP_API GradeMatch FindGradeBand(const stuctGrade* head, float value, float limit, int method,
                                const std::string& category);

// Blanks and ",=&?;{}" removed; full-width and square brackets become "(" ")".
WP_API std::string CleanLevelIdNumber(const std::string& id);
// "排名%d", "积分%g" or "胜率%d%%" by the candidate's grading method.
WP_API std::string LevelScoreText(const LevelCandidate& c);
// "&", "<", ">" and quotes as entities.
WP_API std::string HtmlEscape(const std::string& text);

// The platform acts of the report (the platform client's; tests put a
// recording double in their place). Answers as the
// platform client gives them: 0 accepted, positive refused (Message() holds
// the platform's text), negative no answer.
class WP_API LevelPlatform {
 public:
  virtual ~LevelPlatform() = default;
  virtual int addUserlevel(const std::string& idCard, const std::string& name, const std::string& team,
                           int levelId, short inc, float ranking, int rankingType, int levelType, fGroup* group) = 0;
  virtual int uploaduserlevel(const std::string& idCard, const std::string& name, const std::string& team,
                              int levelId, int ranking, float fraction, int wins, int losses, int draws,
                              fGroup* group) = 0;
  virtual int addRatingLogs(const LevelCandidate& c, int ratingType, int groupId) = 0;
  virtual int delLevelLogs(int groupId) = 0;
  virtual int delRatingLogs(int groupId) = 0;
  virtual int sureLevelLogs(int groupId, int count) = 0;
  virtual bool rankrule(int groupId) = 0;
  // The paid count (fee due set when the event holds no certificate) or -1.
  virtual int get_ms_event_cost_count(bool& feeDue) = 0;
  virtual std::string Message() const = 0;
};

// What a fee order brought back.
struct FeeOrder {
  std::string qrCode;
  float amount = 0;
  std::string orderId;
  int count = 0;
};

// The candidate list with its flags and fee state (the candidate page's and
// the single dialog's data).
class WP_API CUpLevelList {
 public:
  // One paid player, as in memory and in the cache file: GBK texts ended by
  // a zero byte.
  struct event_cost_play {
    char idCard[20];
    char name[50];
  };
  static_assert(sizeof(event_cost_play) == 70, "fee record layout");

  explicit CUpLevelList(CMainDataSever* dm);

  // ---- candidates ----
  void ClearRows();
  // Every player of the group (unranked ones only with a minimum number of
  // games set) with the title of the bands; the rows added. A database
  // failure keeps the rows added so far.
  int LoadLevelCandidates(fGroup* group, const stuctGrade* gradeHead);
  // Appends the row after the checks: identity number, duplicates within
  // the group, resident number, fee.
  void AddCandidateRow(std::shared_ptr<LevelCandidate> c);
  // The single dialog's listing: the group's players ranked within its rank
  // bands that have an identity number and a title of the rating list, each
  // ready; the rows added.
  int LoadBandPlayers(fGroup* group, const stuctGrade* gradeHead);
  // Drops the rows of a group.
  void RemoveGroupRows(const fGroup* group);

  // ---- the upload (on the wait dialog's worker) ----
  // Withdraws, sends, confirms and stamps group by group, then the ranking
  // rule notices. 0 when no negative answer came (uploaded set), else -1.
  // `rowChanged` hears of every row the run changed.
  int UploadLevelTitles(LevelPlatform& platform, const std::function<void(size_t)>& rowChanged = {});
  // The single dialog's upload: one uploaduserlevel per row, nothing
  // withdrawn, confirmed or stamped.
  int UploadUserLevels(LevelPlatform& platform, const std::function<void(size_t)>& rowChanged = {});

  // ---- the report page "报告.html" of the data folder (GBK) ----
  // The wizard's form lists the rows neither ready nor reported; the single
  // dialog's (`shortForm`) every row not reported.
  std::string LevelReportHtml(bool shortForm) const;
  // Path of the page, or empty when it could not be written.
  std::string WriteLevelReport(bool shortForm) const;

  // ---- fees ----
  // The paid list brought up to date: its count, or -1 when the platform
  // could not tell (nothing cached then). `fetch` runs the fetch of every
  // page (in the wait dialog); by default it runs here.
  int SyncFeeStatus(LevelPlatform& platform, const std::function<bool(CUpLevelList&)>& fetch = {});
  // Records of one page of the paid list; 0 for an empty page, -1 when the
  // page could not be had.
  int GetEventCostPage(int page);
  // Every page until an empty one; false (list emptied, nothing cached) when
  // a page failed, repeated the one before or the pages ran past the paid
  // count. The cache is written when the list is not empty.
  bool FetchAllFeePages();
  int SaveFeeCache() const;
  int LoadFeeCache();
  bool IsFeePaid(const LevelCandidate& c) const;
  static std::string FeeCachePath();

  // The text of "jsonData" for the unpaid rows: a JSON array of objects
  // {"idCard","idCardName","group_id"} in that member order.
  std::string FeeOrderJson(int* count = nullptr) const;
  // Orders the unpaid rows' fees. `pay` shows the payment and answers true
  // when the order was paid; then the fee state is synchronised again and
  // the rows re-checked. The number of players ordered, 0 when nothing was
  // ordered.
  int AddFeeOrder(LevelPlatform& platform, const std::function<bool(const FeeOrder&)>& pay);
  // Re-checks the unpaid rows against the paid list.
  void RecheckUnpaid(const std::function<void(size_t)>& rowChanged = {});

  CMainDataSever* dm = nullptr;
  std::vector<LevelRow> rows;
  std::vector<event_cost_play> fees;
  bool feeDue = false;
  bool unpaid = false;
  bool idProblem = false;
  bool uploaded = false;
  int competitionType = 0;
  // Paid count the last SyncFeeStatus was told (bounds the paging).
  int paidCount = 0;

 private:
  // The paid numbers as IsFeePaid compares them, built on first use for the
  // list as it then is.
  mutable std::unordered_set<std::string> paidIds_;
  mutable const event_cost_play* indexedData_ = nullptr;
  mutable size_t indexedSize_ = 0;
};

class CLinkVantora;

// The report's acts through the platform client (which shows its own
// messages where the report wants them).
class WP_API LinkVantoraLevels : public LevelPlatform {
 public:
  explicit LinkVantoraLevels(CMainDataSever* dm);
  ~LinkVantoraLevels() override;
  int addUserlevel(const std::string& idCard, const std::string& name, const std::string& team, int levelId,
                   short inc, float ranking, int rankingType, int levelType, fGroup* group) override;
  int uploaduserlevel(const std::string& idCard, const std::string& name, const std::string& team, int levelId,
                      int ranking, float fraction, int wins, int losses, int draws, fGroup* group) override;
  int addRatingLogs(const LevelCandidate& c, int ratingType, int groupId) override;
  int delLevelLogs(int groupId) override;
  int delRatingLogs(int groupId) override;
  int sureLevelLogs(int groupId, int count) override;
  bool rankrule(int groupId) override;
  int get_ms_event_cost_count(bool& feeDue) override;
  std::string Message() const override;

 private:
  std::unique_ptr<CLinkVantora> link_;
};
