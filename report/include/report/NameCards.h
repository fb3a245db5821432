#pragma once
#include <vector>
// Name cards of the entrants (one group or the marked groups), staff cards of
// the organising committee, and points cards with one line per planned
// round.
#include <string>

#include "report/ReportDlgBase.h"

struct player;
struct fGroup;
class QCheckBox;
class QRadioButton;
class QPushButton;

// One committee card: a member of the organising committee with the role
// title of the committee role file.
struct commissionNode {
  unsigned char iType = 0;
  std::string name;
  std::string title;
  unsigned char bSele = 1;
  commissionNode* prev = nullptr;
  commissionNode* next = nullptr;
};

// The name cards.
class RP_API CReportEventNameCar : public CGridppReportEventImpl {
 public:
  rpt::Ref<rpt::Field> m_pGroupName, m_pNumber, m_pName, m_pTroop, m_pRating, m_pIDNumber, m_pPhoto, m_pMes,
      m_pHttp;
  CMainDataSever* m_pDataSever = nullptr;  // the multi-group feed only
  fGroup* m_pGroupList = nullptr;          // set: the cards of every marked group
  player* m_pPlayerHead = nullptr;
  int m_bPhoto = 1;
  short m_nMode = 0;  // 0 individual, the group's ToopType, 5 team match
  // The link's ids: the current group's platform id and the competition's.
  int m_event_group_id = 0;
  int m_event_id = 0;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override { ExportBeginShared(option); }

  // The player-page link of an entrant.
  std::string PlayerLink(const std::string& guid) const;
  // The multi-group feed's statement; empty when no group is marked.
  std::string MultiGroupQuery() const;

 private:
  rpt::Ref<rpt::Field> FieldOrText(const char* name);
  void SetPhoto(const unsigned char* data, size_t size);
};

// The staff cards: one per selected committee card line.
class RP_API CReportcommissionCar : public CGridppReportEventImpl {
 public:
  rpt::Ref<rpt::Field> m_pName, m_pJob;
  commissionNode* m_pCommittee = nullptr;  // not owned

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override { ExportBeginShared(option); }
};

// The points cards: one line per planned round for each entrant.
class RP_API CReportEventJfCar : public CGridppReportEventImpl {
 public:
  rpt::Ref<rpt::Field> m_pNumber, m_pName, m_pTroop, m_pBout, m_pBNumber, m_pXh, m_pScore, m_pIntegral,
      m_pBIntegral;
  player* m_pPlayerHead = nullptr;
  player* m_pTroopHead = nullptr;
  unsigned char m_bXhIco = 0;
  int m_Bout = 0;
  short m_nMode = 0;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override { ExportBeginShared(option); }
};

// Points cards printed on one sheet: the paper length over one card (its
// rounds' rows, the title row, the card's group header and footer) plus the
// vertical margins, cut to a whole number; -1 when that sum is not above 0
// (the template's setting stays).
RP_API int PointsCardsPerSheet(int rounds, double rowHeight, double titleHeight, double headerHeight,
                               double footerHeight, double topMargin, double bottomMargin, double paperLength);

// The committee cards in the role order of the role list "title,code;...",
// within a role in the committee list's order. The caller frees the list.
RP_API commissionNode* BuildCommitteeList(const std::string& roles, const struct Event_commission* committee);
RP_API void FreeCommitteeList(commissionNode* head);

class RP_API CReportNameCarDlg : public CReportDlgBase {
  Q_OBJECT
 public:
  CReportNameCarDlg(int playerId, bool pointsCard, QWidget* parent = nullptr);
  ~CReportNameCarDlg() override;

  int m_bPhoto = 1;
  int m_nCardSource = 0;  // 0 entrants, 1 organising committee
  int m_bMultiGroup = 0;
  int m_nPlayerId = -1;
  // The entrants of one table (set before the dialog opens): their cards
  // alone, a team's with its members. Empty: `m_nPlayerId` decides.
  std::vector<int> m_entrantIds;
  unsigned char m_bPointsCard = 0;
  commissionNode* m_pCommittee = nullptr;

  bool OnInitDialog() override;
  void ShowNameCards();
  void ShowStaffCards();
  void ShowPointsCards();
  void ReadCommitteeList();
  void UpdateControls();
  void OnMemberFilter();
  void OnChooseGroups();
  // The template library's page and template string for the cards on show.
  std::pair<std::string, int> LibraryPage() const;

 protected:
  void Build() override;
  bool UpdateData() override;
  void SaveOptions() override;

 private:
  bool TeamLayout() const;
  QCheckBox* chkPhoto_ = nullptr;
  QCheckBox* chkMulti_ = nullptr;
  QRadioButton* radPlayers_ = nullptr;
  QRadioButton* radCommittee_ = nullptr;
  QPushButton* btnFilter_ = nullptr;
  QPushButton* btnGroups_ = nullptr;
};
