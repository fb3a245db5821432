#pragma once
// The rating calculation dialog and its sheets: the rating calculation sheet
// game by game, the statistics table and its detailed form with one column
// group per round, the pairing data table and the card-game pairs deal sheet.
#include <string>

#include "matchedit/levels.h"
#include "report/ReportDlgBase.h"

struct player;
struct Rival;
struct fGroup;
class CMainDataSever;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The rating calculation sheet: one record per planned round of each selected
// entrant, with the entrant's rating figures and that round's game.
class RP_API CReportEventCount : public CGridppReportEventImpl {
 public:
  static constexpr int kFields = 28;
  static const char* const kFieldNames[kFields];
  rpt::Ref<rpt::Field> m_pFields[kFields];

  player* m_pPlayHead = nullptr;
  player* m_pTroopHead = nullptr;
  int m_nRounds = 0;
  unsigned char m_bDecrement = 0;
  unsigned char m_bDecrement1 = 0;
  unsigned char m_nRatingType = 0;
  short m_nBoards = 0;
  short m_nTeamType = 0;
  unsigned char m_nEventType = 0;
  fGroup* m_pGroup = nullptr;
  structDp* m_pDpForm = nullptr;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override;

 private:
  void Entrant(player* e);
  void Game(player* e, Rival* r, player* o, Rival* ro, bool forfeitSwitch);
  double V1(const Rival* r) const;
};

// The statistics table: one line per player with the rating figures.
class RP_API CReportEventCountTeb : public CGridppReportEventImpl {
 public:
  rpt::Ref<rpt::Field> m_pFields[15];
  player* m_pPlayHead = nullptr;
  unsigned char m_nEventType = 0;
  short m_nBoards = 0;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override;
  void OnExportEnd(rpt::ExportOption&) override { ExportEndShared(); }
};

// The detailed statistics table: the statistics with the opponent, the
// rating difference and the rating points of each round under the table
// method.
class RP_API CReportEventCountDetailedTeb : public CGridppReportEventImpl {
 public:
  static constexpr int kMaxRounds = 30;
  rpt::Ref<rpt::Field> m_pFields[15];
  rpt::Ref<rpt::Field> m_pAmt[kMaxRounds + 1], m_pQty[kMaxRounds + 1], m_pScore[kMaxRounds + 1];
  player* m_pPlayHead = nullptr;
  int m_nDoneBout = 0;
  unsigned char m_nEventType = 0;
  short m_nTeamType = 0;
  short m_nBoards = 0;
  structDp* m_pDpForm = nullptr;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override;
  void OnExportEnd(rpt::ExportOption&) override { ExportEndShared(); }

 private:
  void Round(player* e, int r, player* o, Rival* ro, const Rival* own, bool team);
};

// The pairing data table: the pairing counters, points and opponents met of
// every entrant.
class RP_API CReportlayout : public CGridppReportEventImpl {
 public:
  rpt::Ref<rpt::Field> m_pFields[9];
  player* m_pPlayHead = nullptr;
  int m_nDoneBout = 0;

  void OnReportInitialize() override;
  // The games text of each entrant: "*12,7↑,3↓" (opponent numbers, "*" on
  // the first-mover side, the float marks).
  void OnReportFetchRecord() override;
  // Proposes the table's file name, as the other reports do.
  void OnExportBegin(rpt::ExportOption& option) override { ExportBeginShared(option); }
};

// The card-game pairs deal sheet: one record per deal of every table and
// round up to the round in progress.
class RP_API CReportPkXLScoreForm : public CGridppReportEventImpl {
 public:
  static constexpr int kFields = 14;
  static const char* const kFieldNames[kFields];
  rpt::Ref<rpt::Field> m_pFields[kFields];
  CMainDataSever* m_pDataSever = nullptr;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override;
  void OnExportEnd(rpt::ExportOption&) override { ExportEndShared(); }
};

// The rating difference's row value of one game under the table method:
// row W or N by the higher side and the result; `has` false when the cell
// stays empty.
RP_API double TableMethodPoints(float ownRating, float oppRating, unsigned char result, structDp* table, bool& has);

class RP_API CReportCount : public CReportDlgBase {
  Q_OBJECT
 public:
  CReportCount(int playerId, short tableMode, QWidget* parent = nullptr);
  ~CReportCount() override;

  int m_nPlayerId = -1;
  short m_nTableMode = 0;
  int m_bUseAlternateColor = 0;
  int m_bShowGridLine = 0;
  unsigned int m_nColumConHelght = 61;
  int m_nSheetKind = 0;  // 0 statistics, 1 detailed
  int m_nLineWidth = 1;

  bool OnInitDialog() override;
  void ShowRatingSheet();
  void ShowStatisticsTable();
  void ShowDetailedTable();
  void ShowPairingDataTable();
  void ShowPokerPairsSheet();
  void OnMemberFilter();
  void OnPublish();

 protected:
  void Build() override;
  bool UpdateData() override;
  void SaveOptions() override;

 private:
  void Appearance(std::shared_ptr<CGridppReportEventImpl> sink);
  std::string TableExportName() const;
  // The statistics tables' template with its title and subtitle.
  void LoadTablesTemplate();
  QRadioButton* radKind_[2] = {};
  QCheckBox* chkAlt_ = nullptr;
  QCheckBox* chkGrid_ = nullptr;
  QLineEdit* editHeight_ = nullptr;
  QSpinBox* spin_ = nullptr;
  QPushButton* btnFilter_ = nullptr;
  QPushButton* btnPublish_ = nullptr;
};
