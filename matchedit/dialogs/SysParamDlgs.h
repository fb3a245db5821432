#pragma once
// The per-user settings dialog and the two lock-password dialogs. The lock
// password only ever appears here as typed text in a masked field; what goes
// in and out is its stored form (a salted digest).
#include <QDialog>
#include <string>

#include "matchedit/records.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "设置系统参数": edit permissions, pairing-table display, the mouse-edit
// prompt, the report folder, the lock password and the result hot keys.
class CSetSysParameter : public QDialog {
  Q_OBJECT
 public:
  explicit CSetSysParameter(QWidget* parent = nullptr);

  // Exchanged with the controls when the dialog opens and on OK.
  std::string PassWd;  // stored form
  int EditScore = 1;
  int EditSeat = 1;
  int ResultShow = 0;
  int NumberShow = 0;
  int PairBoardUpdta = 1;
  std::string ReportSavePath;
  ResultsInputHotKey HotKey;  // the dialog's copy

  int exec() override;
 public slots:
  void accept() override;

 private:
  void OnChangePassWd();
  void OnHotKeys();
  void OnBrowse();

  QCheckBox* editScore_;
  QCheckBox* editSeat_;
  QRadioButton* resultWinLoss_;
  QRadioButton* resultScore_;
  QRadioButton* numberEnds_;
  QRadioButton* numberMiddle_;
  QCheckBox* pairBoardUpdta_;
  QLineEdit* reportPath_;
  QPushButton* hotKeys_;
};

// "锁定密码设置": changes the lock password. In: the stored form; out, on
// OK: the stored form of the new password.
class CSetPassWd : public QDialog {
  Q_OBJECT
 public:
  explicit CSetPassWd(QWidget* parent = nullptr);
  std::string PassWd;
 public slots:
  void accept() override;

 private:
  QLineEdit* old_;
  QLineEdit* new_;
  QLineEdit* confirm_;
};

// "解锁": asks for the lock password; out, on OK: the typed text.
class CUpPassWd : public QDialog {
  Q_OBJECT
 public:
  explicit CUpPassWd(QWidget* parent = nullptr);
  std::string PassWd;
 public slots:
  void accept() override;

 private:
  QLineEdit* edit_;
};
