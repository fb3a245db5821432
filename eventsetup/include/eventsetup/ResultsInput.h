#pragma once
// The results-entry dialog: one grid for a whole round, result buttons (or
// card levels), hot keys that work while any window of the program has the
// focus, and the spoken read-back. It writes into the entrants' current
// round records on OK only; the caller then saves the group's players
// (CMainDataSever::SaveAllPlay(2)). Games of two-game matches are saved here.
//
// Hot keys are application-wide shortcuts: a desktop-wide grab has no
// portable form on Linux, so they act while the program has the focus.
#include <QAbstractTableModel>
#include <QDialog>
#include <QElapsedTimer>
#include <memory>
#include <string>
#include <vector>

#include "eventsetup/ResultsRows.h"
#include "eventsetup/export.h"
#include "matchedit/records.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QShortcut;
class QSlider;
class QTableView;
class ResultsReadBack;
namespace pf {
class Speech;
}

// The virtual grid: every cell is computed from the rows when shown.
class ES_API ResultsGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ResultsGridModel(ResultsInputRows* rows, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  void RefreshRow(int row);
  void Reload();

 private:
  ResultsInputRows* rows_;
  std::vector<ResultsColumnInfo> cols_;
};

// Chooses the read-back voice.
class ES_API CTtsSet : public QDialog {
  Q_OBJECT
 public:
  CTtsSet(const std::vector<std::string>& voices, const std::string& current, QWidget* parent);
  std::string m_Name;  // the chosen voice after OK

 private:
  void OnOK();
};

class ES_API CResultsInput : public QDialog {
  Q_OBJECT
 public:
  CResultsInput(const std::string& caption, player* first, player* second, fGroup* group,
                int displayMode, int round, ResultsInputHotKey* hotKeys, CMainDataSever* dm,
                CListEx<RefereeArrange*>* referees, QWidget* parent = nullptr);
  ~CResultsInput() override;

  int DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }
  ResultsInputRows& Rows() { return rows_; }
  bool SpeechAvailable() const { return speech_ != nullptr; }
  bool Speaking() const { return !m_bIdle; }

  void OnScoreRadio1();  // the checked result button on the current row
  void OnPkScoreRadio1();  // the checked level button on the focused level cell
  void OnHotKey(int id);
  void OnSpeakBtn();
  void OnSetTtsButt();
  void OnHelp();
  // Link 1342: the platform's page on entering results from the referees'
  // terminals, in the browser; a page that cannot be opened is said.
  void OnRerereeHelp();
  void OnOK();
  void OnCancel();
  // Button 1251: takes the referees' results of the round from the platform.
  void OnDnBut();
  // A click on the referee column opens the row's referee record.
  void OnGridCellClick(int row, int column);

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void BuildUi(const std::string& caption, int round);
  void RegHotKey();
  void UnregHotKey();
  int InitializationSAPI();
  void DestroySAPI();
  void OnItemchanged();
  void MoveTo(int row, int column);
  void RefreshButtons();
  void SetEntryEnabled(bool on);
  void ReadingEnded();
  void StopReading();
  void Shutdown();
  int FocusedColumn() const;
  // Digits typed on the grid: the table of that number becomes current, or
  // none with a message. False for keys that are no table number.
  bool OnTypedTable(const QString& text);

  ResultsInputRows rows_;
  fGroup* group_;
  ResultsInputHotKey* hotKeys_;
  CMainDataSever* dm_;
  CListEx<RefereeArrange*>* referees_ = nullptr;
  int round_ = 0;
  ResultsGridModel* model_ = nullptr;
  QTableView* grid_ = nullptr;
  QButtonGroup* results_ = nullptr;
  QButtonGroup* levels_ = nullptr;
  QLabel* table_ = nullptr;  // 3045
  QLabel* game_ = nullptr;   // 3097
  QPushButton* speak_ = nullptr;
  QSlider* rate_ = nullptr;
  QSlider* pause_ = nullptr;
  std::vector<QShortcut*> shortcuts_;
  bool captionsDone_ = false;
  int m_nScore = -1;    // selected result index
  int m_nPkScore = -1;  // selected level index
  int m_nCurRow = -1;
  bool m_bIdle = true;
  bool shutDown_ = false;
  bool entered_ = false;  // a result was given since the grid opened
  std::unique_ptr<pf::Speech> speech_;
  std::unique_ptr<ResultsReadBack> reader_;
  std::vector<std::string> voices_;
  std::string voiceName_;
  int rate_value_ = 0;
  int swapTime_ = 0;
  QString typedTable_;       // digits typed so far
  qint64 typedAt_ = -1;      // when the last digit came, ms since typedClock_
  QElapsedTimer typedClock_;
  bool typingTable_ = false;  // the typed number is moving the focus
};
