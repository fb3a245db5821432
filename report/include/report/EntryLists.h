#pragma once
// The entry lists: the entrants of the current group as a table with the
// columns the organiser ticks, or one list over every group marked with the
// group chooser, read from the competition file.
#include <string>

#include "report/ReportDlgBase.h"

struct player;
struct fGroup;
class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// The 23 column switches shared by the dialog and the lists' event objects
// (1 on, 0 off).
struct EntryListColumns {
  int troop = 1, sex = 1, bSeeds = 0, bTel = 0, IDNumber = 0, Native = 0, IRating = 0, bK = 0, Level = 1,
      IRatingSum = 0, warningsum = 0, Auxil = 0, Integral = 1, Cumulative = 0, SmallMark = 1, summation = 1,
      VicJsum = 0, EffectiveBou = 0, Vicpercent = 0, victory = 0, compositor = 1, bDR = 0, bIRatingNew = 0;
};

// The list of one group: one row per entrant, or per member of each team
// record in team lists.
class RP_API CReportEventNameList : public CGridppReportEventImpl {
 public:
  static constexpr int kFields = 26;
  // The fields in the order the event object keeps them.
  static const char* const kFieldNames[kFields];
  rpt::Ref<rpt::Field> m_pFields[kFields];

  EntryListColumns m_Columns;
  player* m_pPlayerHead = nullptr;
  int m_iRanking = 0;   // places above it left out; 0 none
  int m_bSex = 0;       // ranked separately by a category
  short m_ifbjb = 0;    // the category kind
  short m_nMode = 0;    // 5 team match, else the group's ToopType
  bool m_bCardPairs = false;  // the pairs of a card-game (Howell) group

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  void OnExportBegin(rpt::ExportOption& option) override;
  void OnExportEnd(rpt::ExportOption& option) override;

  // The field the category group and sort go by.
  static const char* CategoryField(short ifbjb);
  // The page columns that fit the added columns' total width on the page.
  static int PageColumnsFor(double columnsWidth, double printableWidth);

 private:
  rpt::Ref<rpt::Field> F(int i) const { return m_pFields[i]; }
};

// The list over the marked groups: one row per entrant or team record, every
// value as text, in group order then start-number order.
class RP_API CReportNameAll : public CGridppReportEventImpl {
 public:
  static constexpr int kFields = 26;
  static const char* const kFieldNames[kFields];
  rpt::Ref<rpt::Field> m_pFields[kFields];

  fGroup* m_pGroupHead = nullptr;
  CMainDataSever* m_pDataSever = nullptr;
  EntryListColumns m_Columns;
  int m_iRanking = 0;

  void OnReportInitialize() override;
  void OnReportFetchRecord() override;
  // Shared with the comprehensive table: a spreadsheet leaves out the logo
  // until the list is built again.
  void OnExportBegin(rpt::ExportOption& option) override;
  void OnExportEnd(rpt::ExportOption&) override { ExportEndShared(); }

  // The query of one marked group's rows.
  std::string GroupQuery(const fGroup* g) const;
};

// The export-begin form of the lists read from the competition file.
RP_API void MultiGroupExportBegin(rpt::Report* report, rpt::ExportOption& option);

class RP_API CReportNameListDlg : public CReportDlgBase {
  Q_OBJECT
 public:
  explicit CReportNameListDlg(QWidget* parent = nullptr);
  ~CReportNameListDlg() override;

  EntryListColumns m_Columns;
  int m_RankingSel = 0;
  int m_iRanking = 10;
  int m_UseAlternateColor = 0;
  int m_ShowGridLine = 1;
  int m_ColumConHelght = 61;
  int m_bMultiGroup = 0;

  bool OnInitDialog() override;
  void ShowEntryList();
  void ShowMultiGroupList();
  void OnMultiGroup();
  void OnChooseGroups();
  void OnViewerDblClick();

 protected:
  void Build() override;
  bool UpdateData() override;
  void SaveOptions() override;

 private:
  void FillControls();
  // Alternate colour, grid lines, row height, viewer start and the settings
  // after it: the steps both lists end with.
  void StartList(std::shared_ptr<CGridppReportEventImpl> sink);
  QCheckBox* check_[23] = {};
  QCheckBox* chkAlt_ = nullptr;
  QCheckBox* chkGrid_ = nullptr;
  QCheckBox* chkMulti_ = nullptr;
  QRadioButton* radAll_ = nullptr;
  QRadioButton* radFirst_ = nullptr;
  QLineEdit* editRanking_ = nullptr;
  QLineEdit* editHeight_ = nullptr;
  QSpinBox* spin_ = nullptr;
  QAbstractButton* btnGroups_ = nullptr;
};
