#pragma once
// The card-game scoring tables of team matches: CPkScore holds one table set
// as the data manager's reader loads it (level differences to match points and
// to level points, and the fixed values of a forfeit and a bye); CPkScoreGrade
// shows a loaded set read-only.
#include <QDialog>
#include <string>

#include "eventsetup/export.h"
#include "matchedit/levels.h"

class ES_API CPkScore {
 public:
  // Loads table set `form` from the program folder.
  explicit CPkScore(unsigned char form);
  // Loads table set `form` from `programDir`.
  CPkScore(unsigned char form, const std::string& programDir);
  virtual ~CPkScore();
  CPkScore(const CPkScore&) = delete;
  CPkScore& operator=(const CPkScore&) = delete;

  void Load(unsigned char form, const std::string& programDir);
  const stuctPk_ScoreGrade& Tables() const { return tables_; }

 private:
  stuctPk_ScoreGrade tables_;
};

// Read-only view of a table set: the match-point table (3033) and the
// level-point table (3119), the forfeit values (3120, 3121, 3124) and the bye
// values (3122, 3123, 3125). It changes nothing and has no OK or Cancel.
class ES_API CPkScoreGrade : public QDialog {
  Q_OBJECT

 public:
  enum Control : int {
    kMatchTable = 3033, kLevelTable = 3119,
    kForfeitMatch = 3120, kForfeitLevel = 3121, kForfeitJs = 3124,
    kByeMatch = 3122, kByeLevel = 3123, kByeJs = 3125,
  };
  CPkScoreGrade(const stuctPk_ScoreGrade* tables, QWidget* parent = nullptr);
};
