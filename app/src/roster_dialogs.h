#pragma once
// The roster's dialogs: the match-creation page and sheet, the Howell
// choice and the multi-member edit.
#include <QDialog>
#include <QWizardPage>
#include <functional>
#include <string>

#include "match_creation.h"

// "帮助" of both rosters: the program's help file at the rosters' topic.
void OpenRosterHelp();

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWizard;
class CMainDataSever;
struct fGroup;
struct player;
struct rating_ini;
struct structLevel;

// The first page of the sheet "创建比赛". Object names: radios "system0" to
// "system4", combos "firstSide", "principle", "evite", "secondSide", checks
// "ratingToPoints", "byeLast", radios "cycleReversed", "cycleRepeated".
class CCreateGamePag : public QWizardPage {
  Q_OBJECT
 public:
  CCreateGamePag(int entrantCount, int system, int secondRoundSideRule, bool teamGroup,
                 const MatchEngines& engines, QWidget* parent = nullptr);
  const CreateGameCounts& Counts() const { return counts_; }
  // Reads the controls into the choice (rounds computed).
  CreateGameChoice Choice() const;
  bool validatePage() override;
  const CreateGameChoice& Result() const { return result_; }

 private:
  void applyVisibility();

  CreateGameCounts counts_;
  bool team_;
  QButtonGroup* systems_ = nullptr;
  QRadioButton* radios_[5] = {};
  QComboBox* firstSide_ = nullptr;
  QComboBox* principle_ = nullptr;
  QComboBox* evite_ = nullptr;
  QComboBox* secondSide_ = nullptr;
  QCheckBox* ratingToPoints_ = nullptr;
  QCheckBox* byeLast_ = nullptr;
  QRadioButton* reversed_ = nullptr;
  QRadioButton* repeated_ = nullptr;
  QLabel* eviteLabel_ = nullptr;
  QWidget* pointsBox_ = nullptr;
  QWidget* cycleBox_ = nullptr;
  CreateGameChoice result_;
};

// The schedule page that follows the first page once it is registered (the
// program registers the group's round schedule at start-up): made for the
// group, told the round count as the first page is left; it stores its
// schedule itself when the sheet finishes.
struct SchedulePageHooks {
  std::function<QWizardPage*(CMainDataSever* dm, fGroup* group, QWidget* parent)> make;
  std::function<void(QWizardPage* page, int rounds)> setRounds;
};
void RegisterSchedulePage(SchedulePageHooks hooks);
// Registers the round schedule of the group (CConteTimeSet) as that page.
void RegisterStandardSchedulePage();

// Runs the sheet (object name "CreateGameSheet") modally; true on Finish.
bool RunCreateGameSheet(CreateGameChoice& c, int entrants, int bpType, int towOrder, bool team,
                        QWidget* parent, CMainDataSever* dm = nullptr, fGroup* group = nullptr);

// "创建比赛-豪厄尔": combos "dealing" and "boards".
class CCreatePkGameSele : public QDialog {
  Q_OBJECT
 public:
  CCreatePkGameSele(int dealingMethod, int boardsPerSetIndex, QWidget* parent = nullptr);
  void accept() override;
  // Runs the dialog; true on OK with the two choices written back.
  static bool Run(int& dealing, int& boardsIndex, QWidget* parent);
  int m_dealing = 0;
  int m_boards = 0;

 private:
  QComboBox* dealing_;
  QComboBox* boards_;
};

// The multi-member edit. Checks "sexTick", "auxTick", "ratingTick", "kTick",
// "remarkTick", "titleTick", "unitTick", "rankingTick", "teamTick" and their
// inputs "sex", "aux", "rating", "k", "remark", "title", "unit", "ranking",
// "team".
class CEditPlayS : public QDialog {
  Q_OBJECT
 public:
  CEditPlayS(int selectedCount, player* teamRecords, rating_ini* ratings, unsigned eventType,
             QWidget* parent = nullptr);
  void accept() override;
  bool AnyTicked() const;
  // Gives the ticked values to one entrant.
  void ApplyTo(player* p, structLevel* levels) const;

  int m_sexTick = 0, m_sex = -1;
  int m_auxTick = 0, m_ratingTick = 0;
  unsigned m_rating = 0;
  int m_kTick = 0;
  float m_k = 0, m_aux = 0;
  int m_remarkTick = 0;
  std::string m_remark;
  int m_titleTick = 0;
  std::string m_title;
  int m_unitTick = 0;
  std::string m_unit;
  int m_rankingTick = 0, m_ranking = -1;
  int m_teamTick = 0, m_team = -1;
  int m_ratingType = 15;

 private:
  struct Field {
    QCheckBox* tick;
    QWidget* input;
    bool choice;
  };
  std::vector<Field> fields_;
};
