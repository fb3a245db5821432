#pragma once
// CUpdateMesDlg: asks before a win, loss or draw is set on a desk, with a box
// to stop asking.
#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;

class CUpdateMesDlg : public QDialog {
  Q_OBJECT
 public:
  // Control names, as the dialog template numbers them.
  static constexpr const char* kMessage = "1159";
  static constexpr const char* kDontAsk = "1007";
  static constexpr const char* kOk = "1";
  static constexpr const char* kCancel = "2";

  CUpdateMesDlg(const std::string& text, QWidget* parent = nullptr);
  bool DontAskAgain() const;

 private:
  QLabel* message_;
  QCheckBox* dontAsk_;
};

// Runs the dialog: IDOK or IDCANCEL, and whether the box was ticked.
int RunUpdateMesDlg(const std::string& text, bool& dontAsk, QWidget* parent);
