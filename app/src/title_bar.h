#pragma once
// CTitleDlgbar: the bar across the top of the main frame. It shows the open
// competition, its current group and how the group is played, carries the
// buttons that switch competition, group and pane, the data lock, the
// platform messages and the cloud menu, animates the product logo with a
// water ripple, and polls the platform for new messages every 30 seconds.
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "commands.h"

class CMainFrame;
class CMainDataSever;

class QTimer;
class QToolButton;
struct fGroup;
struct SysParameter;

class CTitleDlgbar : public QWidget {
  Q_OBJECT
 public:
  CTitleDlgbar(CMainFrame* frame, QWidget* parent = nullptr);
  ~CTitleDlgbar() override;

  // The third line: the pairing system, the team kind and "-双局制".
  static QString SystemLine(int BpType, int BsType, int ToopType, int Multibureau);
  // The badge icon for a number of unread messages.
  static int MessageIconFor(int unread);
  // Whether the poll should ask the platform: a competition on the platform
  // with a group on the platform whose end date (at 23:59 local time) has
  // not passed; groups with an invalid end date are skipped.
  static bool ShouldPoll(const SysParameter* sys, const fGroup* groups, std::time_t now);

  // The three lines as painted (empty without a competition record).
  QStringList Lines() const;
  // The bar's own tooltip text.
  QString BarTooltip() const;
  QToolButton* Button(int id) const;
  QMenu* CloudMenu() const { return cloudMenu_; }
  int MessageIcon() const { return messageIcon_; }
  void SetMessageIcon(int unread);
  // The counter the poll adds to; cleared by the badge timer.
  int NewMessageCount() const { return newMessages_.load(); }
  // Fetches that have come back (stored or failed).
  int PollsDone() const { return pollsDone_.load(); }

  // One poll step (what the poll thread does every 30 s): false when it did
  // not ask the platform.
  bool PollOnce();
  // The badge timer's step.
  void OnBadgeTimer();
  // One step of the logo animation; false when the bar is too narrow.
  bool AnimateStep();
  // A click at `pos`; true when it hit the logo (a ripple and the web site).
  bool LogoClick(const QPoint& pos);
  bool LogoActive() const;
  int LogoWidth() const { return logo_.width(); }
  // The product web site (deploy.ini [SysParameter] ProductSite).
  static std::string ProductSite();
  // Greys the buttons whose work is not in this build.
  void UpdateButtons();

 public slots:
  void OnCommand(int id);
  void OnSwitchGroup();
  void OnLock();
  void OnMessages();
  void OnReportRatings();
  void OnReportLevels();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  CMainDataSever* dm() const;
  // A job is replacing the data manager's records: they must not be read.
  bool recordsBusy() const;
  QStringList currentLines() const;
  bool checkOpen() const;
  bool checkUnlocked() const;
  CommandContext context();
  void setLockText();
  void startPoll();
  void stopPoll();
  void pollThread();
  void renderWater();
  void drop(int x, int y, int radius, int height);

  CMainFrame* frame_;
  std::vector<QToolButton*> buttons_;
  mutable QStringList lines_;  // the lines last painted
  QPointer<QMenu> cloudMenu_;
  int messageIcon_ = 189;
  std::atomic<int> newMessages_{0};
  std::atomic<bool> pollEnabled_{false};
  QTimer* badgeTimer_ = nullptr;
  QTimer* animTimer_ = nullptr;

  std::thread poll_;
  std::mutex pollMu_;
  std::condition_variable pollCv_;
  bool stop_ = false;
  MessageRequest pending_;  // guarded by pollMu_
  std::atomic<int> pollsDone_{0};

  // The logo and its water: two height fields, swapped each step.
  QImage logo_;
  QImage rendered_;
  std::vector<int> water_[2];
  int current_ = 0;
};
