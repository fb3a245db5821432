/*
 * Lets the user change how a copied pairing table is read. The constructor loads the stored
 * settings and fills the fields from them. accept() collects the fields into a copy, checks the
 * numbers, then the columns against each other, saves the copy and replaces values_ last, so
 * values() keeps the earlier settings after a refusal or a failed save.
 */
#include "PasetSet.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "DlgUtil.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

CPasetSet::CPasetSet(QWidget* parent) : QDialog(parent) {
  setObjectName("CPasetSet");
  setWindowTitle(dlg::Str(64916));
  values_.Load(PasteSettings::File());
  auto* lay = new QVBoxLayout(this);
  auto* source = new QGroupBox(dlg::Str(64917), this);
  auto* sl = new QHBoxLayout(source);
  excel_ = dlg::Named(new QRadioButton(dlg::Str(64918), source), 1336);
  text_ = dlg::Named(new QRadioButton(dlg::Str(64919), source), 1337);
  auto* group = new QButtonGroup(this);
  group->addButton(excel_);
  group->addButton(text_);
  (values_.iDatType == 0 ? excel_ : text_)->setChecked(true);
  sl->addWidget(excel_);
  sl->addWidget(text_);
  lay->addWidget(source);

  auto* form = new QFormLayout;
  sep_ = dlg::Named(new QLineEdit(dlg::Q(values_.FgChar), this), 1017);
  sep_->setMaxLength(2);
  form->addRow(dlg::Str(64920), sep_);
  // The first two ids are also the codes ColumnClash() returns, so both places must change
  // together.
  const int colIds[3] = {1338, 1339, 1340};
  const int colTexts[3] = {64921, 64922, 64923};
  const int colValues[3] = {values_.Lrow, values_.ReRow, values_.Rrow};
  for (int i = 0; i < 3; ++i) {
    cols_[i] = dlg::Named(new QLineEdit(QString::number(colValues[i]), this), colIds[i]);
    form->addRow(dlg::Str(colTexts[i]), cols_[i]);
  }
  for (int i = 0; i < 6; ++i) {
    res_[i] = dlg::Named(new QLineEdit(dlg::Q(values_.Res[i]), this), 1341 + i);
    res_[i]->setMaxLength(10);
    form->addRow(dlg::Str(64924 + i), res_[i]);
  }
  lay->addLayout(form);
  dlg::AddOkCancel(this, lay);
}

void CPasetSet::accept() {
  PasteSettings v = values_;
  v.iDatType = text_->isChecked() ? 1 : 0;
  v.FgChar = sep_->text().toStdString();
  // 0 is allowed for the first side alone: the parser subtracts 1 and counts cells from 0, so -1
  // matches no cell and that side's number stays 0.
  if (!dlg::ReadInt(cols_[0], 0, 30, v.Lrow) || !dlg::ReadInt(cols_[1], 1, 30, v.ReRow) ||
      !dlg::ReadInt(cols_[2], 1, 30, v.Rrow))
    return;
  for (int i = 0; i < 6; ++i) v.Res[i] = res_[i]->text().toStdString();
  // Columns 5, 5, 9 give 1338 and focus the first field; 1, 9, 9 give 1339 and focus the result
  // field.
  if (const int focus = v.ColumnClash()) {
    ui::MessageBox(pf::LoadStr(64930), "", MB_OK | MB_ICONWARNING);
    (focus == 1338 ? cols_[0] : cols_[1])->setFocus();
    return;
  }
  std::string err;
  if (!v.Save(PasteSettings::File(), &err)) {
    ui::MessageBox(pf::Format(pf::LoadStr(64404).c_str(), PasteSettings::File().c_str(), err.c_str()), "",
                   MB_OK | MB_ICONERROR);
    return;
  }
  values_ = v;
  QDialog::accept();
}
