#pragma once
// The pairing-scheme dialog shown before a points-system round is paired
// from the round panel: the algorithm, the round's pairing options (stored in
// BoutParameter and copied into the data manager's BoutPam), the group's
// advanced options, the round's schedule and its pre-set rules. Controls are
// named by their ids ("1090", "1120", "1422", ... ; OK "1", Cancel "2").
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QTime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "preset_rules.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QTreeWidget;
class CMainDataSever;
struct fGroup;
struct player;
struct SYSTEMTIME;

// The group's advanced pairing options as the advanced-options dialog edits
// them.
struct ArrangeVipValues {
  int bTowXh = 0;
  int bNullDn = 0;
  int bOnly = 0;
  int bArrangeLj = 0;
  int bArrangeLy = 0;
  int xhBalance = 0;
  int TowOrder = 0;
  int bTowHighXh = 0;
  int bWaiverCp = 0;
  int bUpXhys = 0;
  int HighCHRound = 1;
};
// Runs the advanced-options dialog for the paired round on `values`; true on
// OK with the edited values. Until it is set the button stays greyed.
using ArrangeVipHook = std::function<bool(int pairedRound, ArrangeVipValues& values, QWidget* parent)>;
void SetArrangeVipHook(ArrangeVipHook hook);
const ArrangeVipHook& GetArrangeVipHook();

// One round's schedule: date, start and end.
struct RoundTimes {
  QDate date;
  QTime start;
  QTime end;
  // "%Y-%m-%d;%H:%M;%H:%M"
  std::string Text() const;
  // Reads a stored text; false when it has fewer than three parts. A bad
  // date gives the group's start date, a bad start 9:00, a bad end the start
  // plus 30 minutes.
  static bool Parse(const std::string& text, const SYSTEMTIME& groupStart, RoundTimes& out);
};

// The times a round without a schedule is offered: from the later of `now`
// and the previous round's end, as long as the previous round (an hour
// without one), within one day.
RoundTimes DefaultRoundTimes(const QDateTime& now, const RoundTimes* previous);

// The rule dialog "设置方案": an entrant, a method and, for a forced pairing,
// the opponent. Controls "1417" entrant, "1418" method, "1419" opponent,
// "1420" top table.
class CEditArrang : public QDialog {
  Q_OBJECT
 public:
  CEditArrang(player* list, const std::vector<const player*>& leftOut, QWidget* parent = nullptr);
  // The values of an OK.
  player* Entrant() const { return entrant_; }
  int Method() const { return method_; }  // 0 none, 1 forced, 2 bye, 3 withdrawn
  player* Opponent() const { return opponent_; }
  bool TopTable() const { return top_; }
  void accept() override;

 private:
  void methodChanged(int index);
  QComboBox* entrantBox_;
  QComboBox* methodBox_;
  QComboBox* opponentBox_;
  QLabel* opponentLabel_;
  QCheckBox* topBox_;
  player* entrant_ = nullptr;
  player* opponent_ = nullptr;
  int method_ = 0;
  bool top_ = false;
};

class CSeleArrangDlg : public QDialog {
  Q_OBJECT
 public:
  // `presets` receives the rules on OK; `newRound` 1 prepares the next round,
  // 0 pairs the current one again.
  CSeleArrangDlg(CMainDataSever* dm, fGroup* group, player* list, PresetList* presets, unsigned char newRound,
                 QWidget* parent = nullptr);
  ~CSeleArrangDlg() override;

  int DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }
  int PairedRound() const;
  // 0 the new algorithm, 1 the old one (read after OK).
  int m_nAlgorithm = 0;

  CPresetRules& Rules() { return rules_; }
  // The rule button: runs the rule dialog and adds its rule.
  void OnAddRule();
  void OnDeleteRule();
  void OnAdvanced();
  // Refills the tree from the rules.
  void RefreshTree();

 public slots:
  void accept() override;
  void reject() override;

 private:
  void build();
  void fillOptions();
  void loadSchedule();
  // The schedule step of OK: false keeps the dialog open.
  bool storeSchedule();

  CMainDataSever* dm_;
  fGroup* group_;
  player* list_;
  PresetList* presets_;
  bool newRound_;
  CPresetRules rules_;
  QRadioButton* newAlg_;
  QRadioButton* oldAlg_;
  QComboBox* evite_;
  QLabel* eviteLabel_;
  QCheckBox* move_;
  QCheckBox* tcNull_;
  QComboBox* priority_;
  QLabel* priorityLabel_;
  QComboBox* order_;
  QLabel* orderLabel_;
  QPushButton* advanced_;
  QLabel* warning_;
  QGroupBox* times_;
  QDateEdit* date_;
  QTimeEdit* start_;
  QTimeEdit* end_;
  QTreeWidget* tree_;
  QPushButton* add_;
  QPushButton* delete_;
};
