#pragma once
// The member editor ("成员编辑"): one entrant record with its photo. CPlayEdit
// edits an entrant of the current group for the facade; CNewTroopPlay is the
// same form with the team-level fields hidden, used by the new-team wizard.
// Both work on records in memory only.
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <string>

#include "matchedit/levels.h"
#include "matchedit/player.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The phone-number edit: typed characters other than digits, "*", "#" and
// the space are dropped.
class CTelCodeEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CTelCodeEdit(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

// The form of template 3025 with its photo commands.
class CPlayFormBase : public QDialog {
  Q_OBJECT
 public:
  CPlayFormBase(rating_ini* ratings, int category, QWidget* parent);

 protected:
  // "无" and the titles of the rating list in the dialog's category (every
  // title when `allWhenZero` and the category is 0).
  void FillLevelTitles(bool allWhenZero);
  void ShowPhoto(const PictureBlob& photo);
  void ShowNoPicture();
  // Stores the photo into the record when it was changed or cleared.
  void StorePhoto(player* p) const;
  void OnGetPhoto();
  void OnClearPhoto();

  rating_ini* ratings_;
  int category_;
  bool photoChanged_ = false;
  bool photoCleared_ = false;
  QImage image_;

  // Controls, named by their ids.
  QLabel* numberLabel_;    // 3075
  QLineEdit* number_;      // 1041
  QLineEdit* name_;        // 1042
  QLabel* unitLabel_;      // 1472
  QComboBox* unitFree_;    // 1044
  QComboBox* unitList_;    // 3084
  QComboBox* sex_;         // 3017
  QCheckBox* seed_;        // 1050
  QLineEdit* idNumber_;    // 1046
  QLineEdit* remark_;      // 1045
  QComboBox* level_;       // 1048
  QLineEdit* rating_;      // 1047
  QLabel* foulLabel_;      // 3081
  QSpinBox* fouls_;        // 1145 (the spin 3029 is part of it)
  QCheckBox* teamMember_;  // 1049
  CTelCodeEdit* tel_;      // 3051
  QLabel* kLabel_;         // 3080
  QLineEdit* k_;           // 3070
  QLabel* auxLabel_;       // 3086
  QLineEdit* aux_;         // 3085
  QGroupBox* scheme_;      // 1413
  QRadioButton* schemeNormal_;  // 1410
  QRadioButton* schemeOut_;     // 1411
  QRadioButton* schemeFirst_;   // 1412
  QLabel* photo_;          // 3024
  QPushButton* ok_;        // 1
};

// The member editor on one entrant of the current group.
class CPlayEdit : public CPlayFormBase {
  Q_OBJECT
 public:
  CPlayEdit(rating_ini* ratings, int category, int ratingLock, QWidget* parent = nullptr);
  // Runs the dialog on `p`; IDOK after the record took the dialog's values.
  int Run(player* troopHead, player* p, player* playerHead, structLevel* levels, short toopType,
          short bpType, int unitEditable, int unitTypedFreely, int numberEditable);

 public slots:
  void accept() override;

 private:
  void OnInitDialog();
  bool TeamGroup() const { return toopType_ == 1 || toopType_ == 2; }
  QComboBox* UnitCombo() const;

  int ratingLock_;
  player* troopHead_ = nullptr;
  player* p_ = nullptr;
  player* playerHead_ = nullptr;
  structLevel* levels_ = nullptr;
  short toopType_ = 0;
  short bpType_ = 0;
  int unitEditable_ = 1;
  int unitTypedFreely_ = 1;
  int numberEditable_ = 1;
};

// The wizard's member editor: name, sex, phone, identity number, remark,
// rating, K value, level title and photo of one team member.
class CNewTroopPlay : public CPlayFormBase {
  Q_OBJECT
 public:
  // `member` may be null (a new member); `spare` is not used.
  CNewTroopPlay(player* member, rating_ini* ratings, int category, int spare, QWidget* parent = nullptr);
  // The name field's text before the dialog opens.
  void SetName(const std::string& name);
  // Copies the values of an OK into `m`; the level pointer changes only for
  // a non-empty title.
  void ApplyTo(player* m, structLevel* levels) const;

 public slots:
  void accept() override;

 private:
  // The values of the OK.
  struct Values {
    std::string name, tel, idNumber, native, level;
    int sex = 1;
    float rating = 0, k = 0;
  } out_;
};
