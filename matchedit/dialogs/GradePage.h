#pragma once
// "成绩转换等级位设置": the grade bands of the current group by set, and
// "更改段级位", the editor of one band.
#include <QDialog>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "GradeSets.h"
#include "matchedit/levels.h"
#include "matchedit/listex.h"

class CDateBise;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabBar;
class QTableView;
class QSpinBox;
class QStandardItemModel;

class CGradeEditDLg : public QDialog {
  Q_OBJECT
 public:
  CGradeEditDLg(int mode, int firstBand, int gradeType, float low, float high, rating_ini* ratings,
                int category, int minRating, QWidget* parent = nullptr);
  // Values in and out.
  std::string Title;
  float Start = 0;
  float End = 0;
  bool NamedTitle = true;  // "指定:" rather than a step from the entrant's level
  int Increment = 0;
  // Puts the values into the fields (before exec).
  void OnInitDialog();

 public slots:
  void accept() override;

 private:
  float low_, high_;
  int minRating_;
  QComboBox* title_;
  QLineEdit* start_;
  QLineEdit* end_;
  QRadioButton* named_;
  QRadioButton* step_;
  QLineEdit* increment_;
  QSpinBox* spin_;
};

class CSetGradePage : public QWidget {
  Q_OBJECT
 public:
  CSetGradePage(stuctGrade** head, stuctGrade** tail, CDateBise* db, fGroup* group,
                rating_ini* ratings, int category, const std::vector<std::string>* setNames,
                CListEx<rating_min*>* minima, QWidget* parent = nullptr);
  void OnInitDialog();
  // Writes the bands; false when the file refused them (the page stays).
  bool OnApply();
  bool Changed() const { return sets_ && sets_->changed; }
  bool Applied() const { return applied_; }
  CGradeSets& Sets() { return *sets_; }

 private:
  void Refill();
  void OnType(int t);
  void OnAdd();
  void OnChange();
  void OnDelete();
  int SelectedRow() const;

  stuctGrade** head_;
  stuctGrade** tail_;
  CDateBise* db_;
  fGroup* group_;
  rating_ini* ratings_;
  int category_;
  int minRating_ = 0;
  const std::vector<std::string>* setNames_;
  std::unique_ptr<CGradeSets> sets_;
  bool applied_ = false;
  QTabBar* tabs_;
  QTableView* list_;
  QStandardItemModel* model_;
  QRadioButton* types_[3];
};
