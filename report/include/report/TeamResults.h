#pragma once
// Team results: the team standing of the current group, or of several
// groups summed, as a results table (one row per counted member, grouped by
// team), as certificates (one per team or one per member), and as the
// results text published to the platform.
#include <functional>
#include <string>
#include <vector>

#include "engine/Tdcjsum.h"
#include "report/ReportDlgBase.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QLabel;
class QSpinBox;

// What a team standing is computed from and how it is shown; the sheet and
// the publish text share it.
struct RP_API CTeamStandingSetup {
  player* m_pPlayHead = nullptr;    // entrants whose standing is computed
  player* m_pMemberHead = nullptr;  // team records, for number labels (pairing kind 5)
  BYTE m_nPairingKind = 0;
  BYTE m_bTmcType = 0;              // 0 total scores, 1 places, 2 points
  int m_bChampion = 0;
  short m_iThs = 0;
  short m_iThs1 = 0;
  BYTE m_iTheSele = 0;
  BYTE m_iThsType = 0;
  int m_nPlaceLimit = 0;            // team places shown; 0 all
  int m_bTdPtf = 0;
  int m_bCertificate = 0;
  short m_nCertKind = 0;            // 0 one certificate per team, 1 per member
  int m_bGroupSum = 0;
  int m_bRangeSel = 1;
  int m_nCompositorType = 0;
  int m_bSex = 0, m_bIDNumber = 0, m_bLeveli = 0, m_bRanKing = 0, m_bSumScore = 0, m_bIntegral = 0;
  int m_bClub = 0;                  // team records grouped by unit
  int m_bMultiGroup = 0;
  fGroup* m_pGroup = nullptr;       // the groups counted (a list, or the current group alone)

  // Fills the calculator from the setup and runs it.
  void RunStanding(CTdcjsum& sum) const;
  // The name of a member's group.
  std::string GroupNameOf(const player* p, int groupId) const;
};

// Team places in ranking order: teams whose scores agree to the thousandth
// and whose tie values are equal share a place; the next team takes its
// position (1, 2, 2, 4). The printed sheet and the published text both
// number with it.
RP_API std::vector<int> NumberTeamPlaces(const CListEx<CTdcjsum::RoopLis*>& teams);

// The setup of the current options of the team results dialog: the current
// group (`multiGroup` 0) or the groups of the all-groups list summed.
RP_API CTeamStandingSetup TeamSetupFor(CMainDataSever* dm, int multiGroup, player* allHead, player* clubHead,
                                       int placeLimit);

// The results text of a team standing ("T", "D" and "Q" members without
// the enclosing braces).
RP_API std::string BuildTeamPublishText(const CTeamStandingSetup& setup, short toopType);

// The sheet object of the team results.
class RP_API CReportEventTdcj : public CGridppReportEventImpl, public CTeamStandingSetup {
 public:
  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override;
  void OnExportEnd(rpt::ExportOption& option) override;

 private:
  void AppendMember(player* p, int groupId, int place, const CTdcjsum::RoopLis& team);
  void AppendCertificate(const std::string& name, int place, const std::string& unit, const std::string& remark);
  void FitRowsToPages(const std::vector<int>& teamRows);
  // The row height the dialog set: the most a table row takes.
  double m_dRowHeightMost = 0;
  rpt::Ref<rpt::Field> m_pCompositor, m_pTroop, m_pClub, m_pGroupName, m_pNumber, m_pName, m_pSummation,
      m_pCompositorGr, m_pSum, m_pIntegral, m_pSex, m_pIDNumber, m_pRRating, m_pRemark;
};

namespace rp::team {
// The platform's publish dialog, installed by the program that has one:
// (text, table name, event-wide results). Without one, "发布" stays greyed.
using PublishHandler = std::function<void(const std::string&, const std::string&, int)>;
RP_API PublishHandler SetPublishHandler(PublishHandler h);
// The platform's list of published results tables (list mode); ".." stays
// greyed without one.
using ResultsListHandler = std::function<void(int)>;
RP_API ResultsListHandler SetResultsListHandler(ResultsListHandler h);
// Changing the counting method of the group (0) or of the competition (1);
// non-zero when changed. "更改统计方法" stays greyed without one.
using CountingMethodHandler = std::function<int(CMainDataSever*, int)>;
RP_API CountingMethodHandler SetCountingMethodHandler(CountingMethodHandler h);
}  // namespace rp::team

// The team results dialog. Controls are named by their ids ("radio1091",
// "check1020", "edit1067", ...).
class RP_API CReportTdcjb : public CReportDlgBase {
  Q_OBJECT
 public:
  explicit CReportTdcjb(QWidget* parent = nullptr);
  ~CReportTdcjb() override;

  unsigned int m_nTopCount = 10;
  int m_nPlaceFilter = 0;
  int m_nForm = 0;
  unsigned int m_nColumConHelght = 61;
  bool m_bSex = false, m_bSumScore = false, m_bIDNumber = false, m_bIntegral = false, m_bLeveli = false,
       m_bRanKing = false;
  int m_nScope = 0;
  int m_nCertKind = 0;
  player* m_pAllHead = nullptr;
  player* m_pAllTail = nullptr;
  player* m_pClubHead = nullptr;
  player* m_pClubTail = nullptr;

  void ShowTeamResults();
  void BuildPublishText();
  void OnResultsList();
  void OnChangeCountingMethod();
  void OnChooseMembers();
  void OnChooseGroups();
  // The visibility rule of the form.
  void ApplyFormVisibility();

 protected:
  void SetUpOptions() override;
  void Build() override { ShowTeamResults(); }
  bool UpdateData() override;
  void SaveOptions() override;

 private:
  short ToopType() const;
  void EnsureAllGroups();
  void FreeLists();

  QPushButton *btnCount_ = nullptr, *btnGroups_ = nullptr, *btnMembers_ = nullptr, *btnPublish_ = nullptr,
              *btnList_ = nullptr, *btnDesign_ = nullptr, *btnLibrary_ = nullptr;
  QRadioButton *radioCurrent_ = nullptr, *radioMulti_ = nullptr, *radioAll_ = nullptr, *radioTop_ = nullptr,
               *radioTable_ = nullptr, *radioCert_ = nullptr, *radioTeam_ = nullptr, *radioPerson_ = nullptr;
  QLineEdit *editTop_ = nullptr, *editHeight_ = nullptr;
  QLabel* labelHeight_ = nullptr;
  QSpinBox* spin_ = nullptr;
  QCheckBox* checks_[6] = {};
  bool listsFreed_ = false;
};
