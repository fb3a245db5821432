#pragma once
// The results-table dialog: the standings of the current group as the
// results table ("成绩表"), the round-robin cross table or the ranking table
// ("名次表"), printed, exported and published; its options are kept per
// group in the competition file.
#include <functional>
#include <string>

#include "matchedit/listex.h"
#include "report/ReportDlgBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class CStandingsEvent;

// One level title earned in the group, reported with the published results.
struct Rank_Level {
  int webLoginID = 0;
  std::string IDNumber;
  std::string name;
  int ratingId = 0;
  int event_group_id = 0;
};

namespace rp {

// What the results-table dialog reaches outside the report library. The
// platform link serves the publish dialog and the results-table manager, the
// rating reports the calculation sheet; an empty hook greys its command.
struct StandingsHooks {
  // The publish dialog: the results text, the default table name and the
  // level titles (null when none were collected).
  std::function<void(CMainDataSever* dm, const std::string& text, const std::string& tableName,
                     CListEx<Rank_Level*>* levels)>
      publish;
  // The platform's results-table manager.
  std::function<void(CMainDataSever* dm)> resultsManager;
  // An entrant's calculation sheet: the entrant id and the group kind as the
  // table mode.
  std::function<void(CMainDataSever* dm, int entrantId, short mode)> calculationSheet;
};
RP_API StandingsHooks& GetStandingsHooks();
RP_API StandingsHooks SetStandingsHooks(StandingsHooks h);

// The options of the publish text.
struct PublishOptions {
  bool results = true;
  unsigned char memberRanking = 0;
  int bTroop = 1, bSex = 0, bGrade = 0;
  int RankingSel = 0;
  unsigned int iRanking = 10;
};
// The results text of a round-robin group's cross table; `tableName` gets the
// default table name, `levels` the level titles earned (may be null).
RP_API std::string BuildCrossTableText(CMainDataSever* dm, const PublishOptions& o, std::string& tableName,
                                       CListEx<Rank_Level*>* levels);
// The results text of every other table.
RP_API std::string BuildStandingsText(CMainDataSever* dm, const PublishOptions& o, std::string& tableName,
                                      CListEx<Rank_Level*>* levels);

}  // namespace rp

class RP_API CReportMainDlg : public CReportDlgBase {
  Q_OBJECT
 public:
  explicit CReportMainDlg(unsigned char memberRanking = 0, QWidget* parent = nullptr);
  ~CReportMainDlg() override;

  int m_bResults = 1;
  int m_bTroop = 1;
  int m_bSex = 0;
  int m_bGrade = 0;
  int m_bLeveli = 0;
  unsigned int m_iRanking = 10;
  int m_RankingSel = 0;
  int m_UseAlternateColor = 0;
  int m_ShowGridLine = 1;
  int m_IDNumber = 0;
  unsigned int m_ColumConHelght = 0;
  int m_iStyle = 0;
  int m_bTbdz = 0;
  int m_AllBout = 0;
  int m_bTel = 0;
  int m_bMultiGroup = 0;
  int m_iLineWidth = 1;
  short m_iGridSetting = 0;
  unsigned char m_bMemberRanking = 0;

  bool OnInitDialog() override;

  void ShowStandings();
  // Card-game groups and several groups in one table have their own
  // reports (StandingsMulti.h).
  void ShowPokerPairs();
  void ShowComprehensive();

  void OnOptionChanged() { OnRefresh(); }
  void OnShowMembers();
  void OnMultiGroup();
  void OnChooseGroups();
  void OnGradeSettings();
  void OnPublish();
  void OnPublishSettings();
  void OnViewerDblClick();
  void OnMainHelp();

  bool BuildCrossTablePublishText();
  bool BuildStandingsPublishText();

  // The event object of the latest build (null for the empty reports).
  CStandingsEvent* CurrentEvent() const;

 protected:
  void Build() override;
  bool UpdateData() override;
  void SaveOptions() override;

 private:
  void ReadOptions();
  void FillControls();
  // Controls into members in exchange order; `quiet` skips refused values
  // without a message. False when a value was refused.
  bool Exchange(bool quiet);
  void ApplyMemberVisibility();
  // The detail grid's look from the options, then the event object connected
  // and the viewer started.
  void StartWithGridLook(std::shared_ptr<CGridppReportEventImpl> e);
  // The parameters every standings report sets from the competition: the
  // "http" address and the logo picture.
  void SetLinkAndLogo(const fGroup* g, bool logo);
  bool Publish(bool cross);
  bool inited_ = false;

  QCheckBox *chkTroop_, *chkSex_, *chkGrade_, *chkLeveli_, *chkAlt_, *chkGrid_, *chkId_, *chkTbdz_, *chkAll_,
      *chkTel_, *chkMulti_;
  QLineEdit *editRanking_, *editHeight_;
  QRadioButton *radAll_, *radFirst_;
  QSpinBox* spin_;
  QComboBox* style_;
  QLabel* styleLabel_;
  QPushButton *btnGroups_, *btnGrade_, *btnPublish_, *btnPublishSet_;
};
