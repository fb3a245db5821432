#pragma once
// The publish command: the user picks a web target (two outside results
// sites or the platform), the publish mode, the groups and three options in
// CWebDlg; the options are kept per user in "qorl.ini"; then the target's
// sender runs.
#include <QDialog>
#include <functional>
#include <list>
#include <string>

class CMainDataSever;
class QButtonGroup;
class QCheckBox;
class QListWidget;
class QRadioButton;
struct fGroup;

// What the platform's publish sequence is given.
struct PlatformPublish {
  CMainDataSever* dm = nullptr;
  std::list<fGroup*> groups;
  int bRanking = 0;
  int bShowToop = 0;
  int bSchedule = 1;
  QWidget* parent = nullptr;
};
// The publish sequence of the platform: the platform's publish dialog, or
// what a test puts in its place (null restores the dialog).
using PlatformPublisher = std::function<void(PlatformPublish&)>;
void SetPlatformPublisher(PlatformPublisher publisher);

class CWebDlg : public QDialog {
  Q_OBJECT
 public:
  CWebDlg(CMainDataSever* dm, QWidget* parent = nullptr);

  int m_nSite = 2;
  int m_nMode = 0;
  int bRanking = 0;
  int bShowToop = 0;
  int bSchedule = 1;
  std::list<fGroup*> m_lstGroups;

  // Fills the controls from the members and the competition's groups.
  void InitDialog();
  void OnSiteChanged();
  void OnSelectAll();
  void OnOK();

  QListWidget* Groups() const { return groups_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void readControls();

  CMainDataSever* dm_;
  QButtonGroup* sites_;
  QRadioButton* modes_[2];
  QCheckBox* ranking_;
  QCheckBox* showToop_;
  QCheckBox* schedule_;
  QListWidget* groups_;
  QWidget* selectAll_;
  bool initialised_ = false;
};

// The publish options of "qorl.ini" ([Web]).
void LoadWebOptions(CWebDlg& dlg);
void SaveWebOptions(const CWebDlg& dlg);

// The publish command over the open competition.
void OnPublishEvent(CMainDataSever* dm, QWidget* parent);

// The offer to publish one platform group after a new round or at the end of
// its match: asks `question` (Yes and No) and on Yes runs the platform's
// publish sequence on that group alone, with the per-user options of
// "qorl.ini"; the schedule option is read only when `withSchedule`, else
// the publish dialog's own default (off) stands. True when it ran.
bool OfferGroupPublish(CMainDataSever* dm, fGroup* group, const std::string& question,
                       const std::string& caption, bool withSchedule, QWidget* parent);
