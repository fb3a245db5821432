#pragma once
// The two results-table reports that are not one group's standings: the
// comprehensive table (the places of several groups side by side, read from
// the competition file) and the card-game pairs sheets (results with one
// column per game, or the ranking with the totals only).
#include <string>
#include <utility>
#include <vector>

#include "matchedit/player.h"
#include "report/ReportEvent.h"

class CMainDataSever;
struct fGroup;

// The comprehensive table: one block of columns per marked group (at most
// 30), one row per place.
class RP_API CReportVoerAll : public CGridppReportEventImpl {
 public:
  static constexpr int kMaxGroups = 30;

  rpt::Ref<rpt::Field> m_pGroupFields[kMaxGroups];
  rpt::Ref<rpt::Field> m_pRankFields[kMaxGroups];
  rpt::Ref<rpt::Field> m_pNameFields[kMaxGroups];
  short m_iRanking = 0;  // above 0: places 1 to N only
  CMainDataSever* m_pDataSever = nullptr;
  fGroup* m_pGroupHead = nullptr;
  int m_bTroop = 0;  // an individual's team on a second line

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override;
  void OnExportEnd(rpt::ExportOption& option) override;

  // The marked groups in list order, at most 30.
  std::vector<fGroup*> CoveredGroups() const;
  // The achievement column a group is ranked separately by; null when it
  // has no category column.
  static const char* CategoryColumn(const fGroup* g);
  // The query of one group's places.
  std::string PlacesQuery(const fGroup* g) const;
};

// The card-game pairs sheets of a group whose pairing type is 6.
class RP_API CReportPkXLEvent : public CGridppReportEventImpl {
 public:
  CMainDataSever* m_pDataSever = nullptr;
  int m_bResults = 1;  // 1 results sheet, 0 ranking sheet
  int m_bTroop = 0;    // the 俱乐部 option: a column of each pair's club
  int m_bTbdz = 0;     // the 显示队员 option: a column of each pair's members
  rpt::Ref<rpt::Field> m_pFieldNumber, m_pFieldName, m_pFieldTroop, m_pFieldScore, m_pFieldMpScore,
      m_pFieldWarningsum, m_pFieldCompositor, m_pFieldMembers;
  std::vector<rpt::Ref<rpt::Field>> m_PropoFields;
  std::vector<int> m_PropoGames;  // the game number of each "Propo_%d" field

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override;
  void OnExportEnd(rpt::ExportOption& option) override;

  // One pair's games: the game number and the pair's game score (null when
  // the pair has no row for that game).
  struct PairGames {
    player* pPlayer = nullptr;
    std::vector<std::pair<int, const RivalScore*>> items;
  };

 private:
  void Totals(player* p) const;
};
