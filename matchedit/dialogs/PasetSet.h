#pragma once
// CPasetSet: the settings of a pasted pairing table (source kind, separator,
// the three columns and the six result texts), read from and written to
// "PasetSet.ini" of the data folder.
#include <QDialog>

#include "PairPaste.h"
#include "matchedit/export.h"

class QLineEdit;
class QRadioButton;

class ME_API CPasetSet : public QDialog {
  Q_OBJECT
 public:
  explicit CPasetSet(QWidget* parent = nullptr);
  const PasteSettings& values() const { return values_; }
  void accept() override;

 private:
  PasteSettings values_;
  QRadioButton* excel_ = nullptr;
  QRadioButton* text_ = nullptr;
  QLineEdit* sep_ = nullptr;
  QLineEdit* cols_[3] = {};
  QLineEdit* res_[6] = {};
};
