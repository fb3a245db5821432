#pragma once
// Table-number cards: one card per table, or per board of each table in team
// groups, with the table number and, for groups on the platform, the link to
// the referee client of that table.
#include "report/ReportDlgBase.h"

class QLineEdit;

// The cards' event object.
class RP_API CReportEventZh : public CGridppReportEventImpl {
 public:
  rpt::Ref<rpt::Field> m_pZh;
  rpt::Ref<rpt::Field> m_pHttp;
  short m_ToopType = 0;  // the group's team type, 2 turned into 0
  short m_BpType = 0;
  short m_iThs = 0;
  int m_iEnd = 0;
  int m_iStaring = 1;
  int m_event_group_id = 0;
  int m_event_id = 0;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override { ExportBeginShared(option); }

  // The referee-client link of a table and board.
  std::string RefereeLink(int table, int board) const;
};

// The number of tables of the current group: team records (team groups not
// paired as individuals) or players, per `DiskSides` entrants, rounded up
// (cut down for team type 2).
RP_API int TableCardCount(const CMainDataSever* dm);

class RP_API CReportDlg : public CReportDlgBase {
  Q_OBJECT
 public:
  explicit CReportDlg(QWidget* parent = nullptr);
  ~CReportDlg() override;

  unsigned int m_iStaring = 1;  // first table, 1..1000 (edit 1012)
  unsigned int m_iEnd = 1;      // number of tables, 1..1000 (edit 1013)

  void ShowTableCards();

 protected:
  void SetUpOptions() override;
  void Build() override { ShowTableCards(); }
  bool UpdateData() override;
  void SaveOptions() override;

 private:
  QLineEdit* editStart_ = nullptr;
  QLineEdit* editCount_ = nullptr;
};
