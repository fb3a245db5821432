#pragma once
// Honour certificates of the placed entrants of the current group: one per
// entrant in place order, or per team or team member in team groups, with
// the place in Chinese numerals or the grade title the place, points or win
// rate earn.
#include <string>
#include <vector>

#include "matchedit/levels.h"
#include "matchedit/listex.h"
#include "report/ReportDlgBase.h"

struct player;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class RP_API CReportEventlyzs : public CGridppReportEventImpl {
 public:
  rpt::Ref<rpt::Field> m_pName, m_pRank, m_pTeam, m_pCategory, m_pRemark, m_pIDNumber;
  player* m_pPlayerHead = nullptr;
  int m_PlayerSum = 0;
  int m_RankStart = 1;       // the place of the first entrant
  int m_iRanking = 0;        // the number of places printed; 0 all
  std::string m_sTeamFilter;  // only this unit's entrants; empty all
  int m_bGrade = 0;
  int m_bSeparate = 0;
  short m_ifbjb = 0;
  int m_bMemberCards = 0;
  stuctGrade* m_pGradeHead = nullptr;
  unsigned char m_GradeType = 0;
  float m_GradeBegin = 0;
  rating_ini* m_pRatingHead = nullptr;
  int m_eventType = 0;
  const CListEx<rating_min*>* m_pRatingMin = nullptr;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override { ExportBeginShared(option); }

  // The entrants that get certificates, in print order: place 0 first, then
  // the places from RankStart on, equal places in list order.
  std::vector<player*> PlacedEntrants() const;
};

class RP_API CReportLyzsDlg : public CReportDlgBase {
  Q_OBJECT
 public:
  explicit CReportLyzsDlg(QWidget* parent = nullptr);
  ~CReportLyzsDlg() override;

  int m_bTroop = 0;
  int m_RankingSel = 0;  // 0 all places, 1 the first m_iRanking, 2 grade titles
  unsigned int m_iRanking = 10;
  int m_iStyle = 0;      // team groups: 0 one per team, 1 one per member

  bool OnInitDialog() override;
  void ShowCertificates();
  void OnGradeSettings();
  // The template library's page and template string for this group.
  std::pair<std::string, int> LibraryPage() const;

 protected:
  void Build() override { ShowCertificates(); }
  bool UpdateData() override;
  void SaveOptions() override;

 private:
  bool TeamGroup() const;
  QCheckBox* chkTroop_ = nullptr;
  QRadioButton* radAll_ = nullptr;
  QRadioButton* radFirst_ = nullptr;
  QRadioButton* radGrade_ = nullptr;
  QLineEdit* editRanking_ = nullptr;
  QRadioButton* radTeam_ = nullptr;
  QRadioButton* radMember_ = nullptr;
  QComboBox* units_ = nullptr;
  QPushButton* btnGrade_ = nullptr;
};
