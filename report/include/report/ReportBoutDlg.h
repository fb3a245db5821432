#pragma once
// The round-sheet dialog: the pairing sheet (mode 0) or the game score cards
// (mode 1) of one round of the current group, with the print options kept
// per group in the competition file ("ReportBout"), round stepping and, for
// the score cards, the designer and the template library. Round-robin, team
// and Howell groups get the table sheet of their whole schedule. Controls are
// named by their ids ("check1019", "edit1067", "button1092", ...).
#include <string>

#include "report/ReportDlgBase.h"
#include "report/RoundSheets.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class RP_API CReportBoutDlg : public CReportDlgBase {
  Q_OBJECT
 public:
  explicit CReportBoutDlg(QWidget* parent = nullptr);
  ~CReportBoutDlg() override;

  bool OnInitDialog() override;

  int m_nBout = 1;
  int m_nMode = 0;  // 0 pairing sheet, 1 score cards
  const int m_nLineWidth = 1;
  const int m_nGridStyle = 0;

  int m_bTroop = 1, m_bSex = 0, m_bIDNumber = 0, m_bLeveli = 0;
  int m_bUseAlternateColor = 0, m_bShowGridLine = 1, m_bTbdz = 1;
  unsigned m_nColumConHelght = 100;
  int m_nSignture = 0;
  int m_nFoutSize = 4;
  int m_bPersonalScore = 1;
  unsigned m_nRowsPerPag = 0;
  int m_bSanguage = 0, m_bRemark = 0, m_bSchedule = 0, m_bNumber = 1, m_bReferee = 0;

  void ShowPairingSheet();
  void ShowScoreCards();
  void ShowTableSheet();

  void OnPrevRound();
  void OnNextRound();
  void OnShowMembers();
  void OnBoutHelp();
  void OnBoutTemplateLibrary();
  // The last round the buttons may show: done rounds + 1 for Swiss groups,
  // else the planned rounds.
  int LastRound() const;

  // Cards per page, card height and top margin of the latest page fitting
  // (0 when the cards kept the template's page set-up).
  int m_nCardsPerPage = 0;
  double m_dCardHeight = 0;

 protected:
  void SetUpOptions() override;
  void Build() override;
  bool UpdateData() override;
  void SaveOptions() override;

 private:
  void ReadStoredOptions();
  void OptionsToControls();
  void ReloadRound();
  void StepTo(int round);
  void SetRoundLabel();
  void SetCommonParameters(bool committee, int round);
  void LoadPictures();
  void ApplyPrintOptions(bool tableSheet);
  void FitCards(int rowsPerCard);
  std::string SheetName(int stringId, int round) const;
  void Show(int id, bool on);

  QCheckBox* Check(int id) const;
  QLineEdit* editHeight_ = nullptr;
  QLineEdit* editRows_ = nullptr;
  QSpinBox* spinHeight_ = nullptr;
  QSpinBox* spinRows_ = nullptr;
  QComboBox* fontSize_ = nullptr;
  QButtonGroup* signature_ = nullptr;
  QLabel* roundLabel_ = nullptr;
};
