#pragma once
// CBindEventDlg: the organiser picks one of the platform's events to bind to
// the open competition.
#include <json/json.h>

#include <QDialog>

#include "webpublish/export.h"

class QListWidget;

class WP_API CBindEventDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CBindEventDlg(QWidget* parent);

  int DoModal();

  // Set before DoModal: the platform's events (objects with "title" and "id").
  const Json::Value* pEvents = nullptr;
  // The chosen event's id after OK; -1 until then.
  int EventId = -1;

 public slots:
  void OnOK();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QListWidget* list_ = nullptr;
  bool filled_ = false;
};
