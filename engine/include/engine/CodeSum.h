#pragma once
// Start numbers drawn by the computer: at random (optionally keeping players
// of one club apart), in order of entry, or by criteria the organiser picks;
// seeds spread over the field or put first. For teams formed at random the
// draw only yields the random order of the players; the caller forms the
// teams from it.
#include <QDialog>
#include <string>
#include <vector>

#include "engine/export.h"
#include "matchedit/player.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

// One link of the work chain.
struct Codeplayer {
  player* pPlayer = nullptr;
  bool bTaken = false;
  Codeplayer* prev = nullptr;
  Codeplayer* next = nullptr;
};

class SUM_API CCodeSum {
 public:
  Codeplayer* pCodeHead = nullptr;  // after random team forming: the drawn order
  int CodeMethod = 0;               // 0 random, 1 entry order, 2 criteria or team forming
  player* pList = nullptr;
  player* pTeamPlayers = nullptr;
  int CodeSum = 0;
  int SeedSum = 0;
  std::string NoTeamText;

  // What the dialog asks for.
  struct Choice {
    int method = 0;
    bool seedSpread = false;  // "种子平均分配"
    bool seedsFirst = false;  // "种子置首" (wins over the spread)
    bool sameTeamApart = false;
    std::string criteria;     // chosen criteria names, each followed by ";"
  };

  CCodeSum();
  ~CCodeSum();

  // Runs the dialog; 1 when it ended with "开始编号", 0 on cancel.
  int PardonCode(player* list, int round, short BpType, short ToopType, player* players);
  // The numbering the dialog's choice asks for, without the dialog. Returns 1.
  int Apply(player* list, const Choice& choice, short BpType, short ToopType, player* players);
  // Frees `chain`, or the object's own chain when null.
  void delePlarGroup(Codeplayer* chain = nullptr);

  // Whether `a` comes before `b` by the chosen criteria (names joined by ";").
  static int CompareByCriteria(const player* a, const player* b, const std::vector<std::string>& criteria);

 private:
  void SequencePlarGroup(int seedOption);
  void SjPlayGroup(int seedOption, int sameTeam);
  void DjfPlarGroup(int seedOption, const std::string& criteria);
  void SjTeamUp();
  // The entrants up to the first negative id, ascending id.
  std::vector<player*> WorkChain(player* list);
  // Numbers an ordered chain, placing the seeds by the option.
  void NumberWithSeeds(const std::vector<player*>& chain, int seedOption, bool byCriteria);
  void SetChain(const std::vector<player*>& order);
};

// The "电脑抽签" dialog.
class SUM_API CCodeSeleDlg : public QDialog {
 public:
  static constexpr const char* kSeedSpread = "check10009";
  static constexpr const char* kRandom = "radio10016";
  static constexpr const char* kEntryOrder = "radio10017";
  static constexpr const char* kCriteria = "radio10018";
  static constexpr const char* kSameTeam = "check1062";
  static constexpr const char* kSeedsFirst = "check10022";
  static constexpr const char* kAvailable = "list1027";
  static constexpr const char* kChosen = "list1028";
  static constexpr const char* kAdd = "button1164";
  static constexpr const char* kRemove = "button1005";
  static constexpr const char* kUp = "button1031";
  static constexpr const char* kDown = "button1032";
  static constexpr const char* kHelp = "button1129";
  static constexpr const char* kStart = "buttonOK";
  static constexpr const char* kCancel = "buttonCancel";

  CCodeSeleDlg(short ToopType, short BpType, QWidget* parent = nullptr);

  // The choice after "开始编号".
  CCodeSum::Choice Choice() const;
  // The chosen criteria text (as stored in "psList").
  std::string ChosenText() const { return chosen_; }
  // The settings file "qorl.ini" in the data folder.
  static std::string SettingsFile();

  void done(int r) override;

 private:
  void Update();
  void OnAdd();
  void OnRemove();
  void OnMove(int delta);
  void OnStart();

  short toopType_ = 0;
  short bpType_ = 0;
  bool teamForming_ = false;
  std::string chosen_;
  QCheckBox* spread_ = nullptr;
  QCheckBox* sameTeam_ = nullptr;
  QCheckBox* first_ = nullptr;
  QRadioButton* random_ = nullptr;
  QRadioButton* entry_ = nullptr;
  QRadioButton* criteria_ = nullptr;
  QListWidget* available_ = nullptr;
  QListWidget* chosenList_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* up_ = nullptr;
  QPushButton* down_ = nullptr;
  QLabel* static1_ = nullptr;
  QLabel* static2_ = nullptr;
};
