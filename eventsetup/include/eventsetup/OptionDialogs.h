#pragma once
// The small option dialogs of a group's settings: the pairing options
// (CArrangeVip) and total-score options (CVipSet), the bye compensation
// points per round (CupPointsSet), the colours per board of a fixed-board
// team (CXhSetDlg) and the counted players per group (CSetGroupsPlayNumber).
// None reads or writes the competition file: the caller fills the public
// values or hands its lists, and after OK takes the results.
//
// OptionPageDialogs opens them for the settings pages; the program installs
// it with es::SetDefaultPageDialogs(&es::StandardPageDialogs()).
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <string>
#include <vector>

#include "eventsetup/PageHosts.h"
#include "eventsetup/export.h"
#include "matchedit/listex.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QShowEvent;
struct BoutUpPoints;
struct fGroup;

// Points-system pairing options. Values are filled before exec() and read
// after OK; radio and list indexes are -1 when nothing is chosen.
class ES_API CArrangeVip : public QDialog {
  Q_OBJECT

 public:
  enum Control : int {
    kColourMethod = 1086, kByeDown = 1137, kAloneNoFloat = 1138, kRepeatedFirst = 3074,
    kPairingOrder = 1173, kIgnoreLastRound = 1199, kSecondRoundLabel = 1188,
    kSecondRoundColours = 1056, kHighFirst = 1261, kRepairForfeits = 1265,
    kColoursWhenFloating = 1267, kHighFirstRound = 1017,
  };
  // A mode above 1 offers no second-round colours.
  explicit CArrangeVip(unsigned char mode, QWidget* parent = nullptr);

  int bTowXh = -1;
  int bNullDn = 1;
  int bOnly = 0;
  int bArrangeLj = 0;
  int bArrangeLy = -1;
  int xhBalance = 0;
  int TowOrder = 0;
  int bTowHighXh = 0;
  int bWaiverCp = 0;
  int bUpXhys = 0;
  unsigned HighCHRound = 1;
  const unsigned char mode;

  void accept() override;

 protected:
  // The values reach the controls when the dialog is first shown.
  void showEvent(QShowEvent* e) override;

 private:
  bool filled_ = false;
  QButtonGroup* colour_;
  QButtonGroup* order_;
  QComboBox* second_;
  QLineEdit* high_;
};

// Total-score and ranking options of one ranking.
class ES_API CVipSet : public QDialog {
  Q_OBJECT

 public:
  enum Control : int {
    kDropHighest = 1035, kDropLowest = 1036, kFormula = 1021, kForfeitVoid = 1151,
    kNumberOrder = 1154, kDecreaseOrder = 1156, kAllWinBonus = 1177, kRankStart = 1183,
    kNegativeZero = 1253, kMixedRating = 1300, kCompensation = 1194, kStrongLabel = 1478,
    kStrong = 1402, kBergerLabel = 1477, kBerger = 1475, kMinRatingLabel = 1427, kMinRating = 1017,
  };
  // A mode above 0 offers no minimum valid rating.
  explicit CVipSet(int mode, QWidget* parent = nullptr);

  unsigned iMaximal = 0;
  unsigned iMinimum = 0;
  int bSumScore = -1;
  int bDecrement = 0;
  int bNumberPm = -1;
  int bDecreWay = -1;
  int bVictory = 0;
  unsigned RankStart = 0;
  int bNegative = 0;
  int RatingType = 0;
  int fide = -1;
  int qiandsType = -1;   // 255: not offered
  int Berger_type = 0;   // 255: not offered
  float MinIRating = 0.0f;
  const int mode;

  void accept() override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool filled_ = false;
  QLineEdit *highest_, *lowest_, *start_, *rating_;
  QButtonGroup *formula_, *number_, *compensation_;
  QComboBox *decrease_, *strong_, *berger_;
  QCheckBox *forfeit_, *allWin_, *negative_, *mixed_;
};

namespace es {

// The in-place editor of the option lists: a line edit for the editable
// column; committing it is the list's end-of-edit notification (1324), with
// the editor still alive, so its owner reads the new text from it.
class ES_API CellEditDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // `choices` non-empty: a pick list of them in place of the line edit.
  CellEditDelegate(int editableColumn, bool digitsOnly, QObject* parent, QStringList choices = {});
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  // Ends an edit in progress as if the list had taken the focus.
  void CommitOpenEditor();
  QWidget* OpenEditor() const { return editor_; }

 signals:
  // code 1324: the edit of (row, column) ends with `text`.
  void EditEnd(int row, int column, const QString& text);

 private:
  int column_;
  bool digits_;
  QStringList choices_;
  mutable QPointer<QWidget> editor_;
};

}  // namespace es

// Bye compensation points per round: rows 1..rounds, the points editable.
// OK replaces the caller's list by one new record per row and frees the
// records it held: the list owns its records, so a caller hands a list of
// its own copies, never a group's records.
class ES_API CupPointsSet : public QDialog {
  Q_OBJECT

 public:
  enum Control : int { kList = 1077 };
  CupPointsSet(int rounds, CListEx<BoutUpPoints*>* list, QWidget* parent = nullptr);
  void accept() override;
  QTableWidget* List() const { return table_; }

 private:
  CListEx<BoutUpPoints*>* list_;
  QTableWidget* table_;
  es::CellEditDelegate* delegate_;
};

// Which side moves first on each board of a fixed-board team match.
class ES_API CXhSetDlg : public QDialog {
  Q_OBJECT

 public:
  enum Control : int { kGrid = 1040 };
  CXhSetDlg(short boards, const std::string& sTrxh, QWidget* parent = nullptr);
  void accept() override;
  // The rebuilt text after OK: one value per board, joined by ','.
  const std::string& Result() const { return result_; }
  QTableWidget* Grid() const { return grid_; }
  // 0 first side, 1 second side.
  int BoardValue(int board) const { return values_[static_cast<size_t>(board)]; }

 private:
  std::vector<unsigned char> values_;
  QTableWidget* grid_;
  es::CellEditDelegate* delegate_;
  std::string result_;
};

// The counted players of each group that takes part in the competition's
// team ranking (bTroop set). OK writes each group's iThs in memory only.
class ES_API CSetGroupsPlayNumber : public QDialog {
  Q_OBJECT

 public:
  enum Control : int { kList = 1142 };
  CSetGroupsPlayNumber(fGroup* first, QWidget* parent = nullptr);
  void accept() override;
  QTableWidget* List() const { return table_; }

 private:
  void Redraw();
  std::vector<std::pair<fGroup*, short>> rows_;
  QTableWidget* table_;
  es::CellEditDelegate* delegate_;
};

namespace es {

// The settings pages' option dialogs as real dialogs. Run() shows one
// modally; a test overrides it to drive the dialog instead.
class ES_API OptionPageDialogs : public PageDialogs {
 public:
  bool HasArrangeOptions() const override { return true; }
  bool HasTeamColours() const override { return true; }
  bool HasCardScoreTable() const override { return true; }
  bool HasRuleSets() const override { return true; }
  bool HasRankingOptions() const override { return true; }
  bool HasUpPoints() const override { return true; }

  bool ArrangeOptionsDialog(ArrangeOptions& values) override;
  bool TeamColoursDialog(int players, std::string& layout) override;
  void CardScoreTableDialog(int form) override;
  bool RuleSetDialog(CMainDataSever* data, RuleSetValues& out) override;
  bool RankingOptionsDialog(int toopType, RankingOptions& values) override;
  bool UpPointsDialog(int rounds, CListEx<BoutUpPoints*>& list) override;

  virtual int Run(QDialog& dlg);
};

// The one instance the program installs.
ES_API OptionPageDialogs& StandardPageDialogs();

// The pairing options on their own, as the main program's round view opens
// them: the values in, 1 on OK with the values out.
ES_API int RunArrangeVip(unsigned char mode, ArrangeOptions& values, QWidget* parent = nullptr);
// The counted players per group behind the team-ranking page's button 1203:
// 1 on OK, each taking-part group's iThs then changed in memory.
ES_API int RunSetGroupsPlayNumber(fGroup* first, QWidget* parent = nullptr);

}  // namespace es
