#pragma once
// The board configuration dialog: finds a board plugged into USB, shows its
// id and battery, writes the Wi-Fi name, password and a fresh address into
// it, and adds every board that accepts them to the caller's list (or
// updates its record). The list is changed in place; storing it is the
// caller's business.
#include <QDateTime>
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "boardlink/BoardProtocol.h"
#include "boardlink/HidTransport.h"
#include "boardlink/UsbClass.h"
#include "boardlink/export.h"
#include "matchedit/listex.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QTimer;
struct Echessboard_data;

class BL_API CSetBoardLink : public QDialog {
  Q_OBJECT
 public:
  // `transport` stands in for the device in tests; null: the system's HID.
  CSetBoardLink(CListEx<Echessboard_data*>* boards, QWidget* parent = nullptr,
                std::unique_ptr<boardlink::HidTransport> transport = nullptr);
  ~CSetBoardLink() override;

  // The local time stamped on a configured board; tests set it.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

  // Sends a command (its terminating zero counted in `count`) as output reports.
  void DoSendUsbData(const unsigned char* data, int count);
  void ReddzqpnameBut();
  void ReadBat();
  void DoRecvUsbData(const char* text);

  void OnWifiBut();
  void OnDelBut();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void OnTimer();
  void SetCountStite();
  void LoadDivList();
  void OnWifiAccepted();
  QString LineText(const Echessboard_data* b) const;
  void RefreshFields();

  CListEx<Echessboard_data*>* boards_;
  boardlink::USBClass usb_;
  boardlink::BatteryMeter meter_;
  boardlink::IpCounter counter_;
  std::string deviceId_, wifiName_, wifiPassword_;
  int lastOpen_ = 1;
  int idReceived_ = 0;

  QProgressBar* battery_;
  QLineEdit* batteryText_;
  QLineEdit* idEdit_;
  QLineEdit* nameEdit_;
  QLineEdit* passwordEdit_;
  QPushButton* writeButton_;
  QPushButton* removeButton_;
  QListWidget* list_;
  QTimer* timer_;
};

// The plug-in's export: runs the dialog modally over the caller's board list.
extern "C" BL_API void ShowBoardLink(CListEx<Echessboard_data*>* boards);
