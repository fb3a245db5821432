#pragma once
// The table model of a competition-file list: texts on demand from the list
// (a local row's title is read the first time it is shown), the sort arrow
// of the sorted column as the header's image.
#include <QAbstractTableModel>
#include <QStringList>

#include "eventsetup/CompeteFiles.h"

class ES_API CompeteFileModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // `headers`: the column titles (string 55 split at ",").
  CompeteFileModel(es::CompeteFileList& list, QStringList headers, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

  // While false, titles are not read (the cloud list, or before a scan ends).
  void SetLookUpTitles(bool on) { lookUp_ = on; }
  // The list changed underneath: rows, order or texts.
  void Reset();
  es::CompeteFileList& List() { return list_; }

 private:
  es::CompeteFileList& list_;
  QStringList headers_;
  bool lookUp_ = true;
};
