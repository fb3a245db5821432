/*
 * Runs the board dialog on a single-shot timer and on messages queued from the USB receive thread.
 * Each timer round opens the board if needed, adjusts the controls, and asks for the id until it
 * arrives and for the battery. Answers come back through DoRecvUsbData, which updates the fields
 * or, when the board accepts a Wi-Fi command, the board list. A write therefore takes two steps:
 * OnWifiBut picks an address and sends it, and OnWifiAccepted later records that same address from
 * the shared counter.
 */
#include "boardlink/SetBoardLink.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "matchedit/records.h"
#include "platform/format.h"
#include "platform/ui.h"

using namespace boardlink;

namespace {

// Control ids of the dialog, used as the widgets' object names.
enum {
  kIdBattery = 1363,
  kIdBatteryText = 1017,
  kIdDevice = 7004,
  kIdWifiName = 7006,
  kIdWifiPassword = 7001,
  kIdWrite = 7002,
  kIdList = 7003,
  kIdRemove = 1369,
  kIdListHeading = 3045,
};

const char* kNotice = "已设置wifi密码，请稍等10秒左右，等待智能围棋盘连接上wifi路由器(绿灯亮)!";
const char* kHint = "提示";
const char* kRemoveCaption = "移除棋盘设备";

template <class W>
W* Named(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}

std::string Std(const QString& s) { return s.toStdString(); }

// Null when there is no item or it carries no record; callers test for both at once. The pointer
// travels as void*, so whatever is stored under UserRole must be cast to void* first.
Echessboard_data* RecordOf(const QListWidgetItem* item) {
  return item ? static_cast<Echessboard_data*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

SYSTEMTIME ToSystemTime(const QDateTime& t) {
  SYSTEMTIME s;
  s.wYear = static_cast<unsigned short>(t.date().year());
  s.wMonth = static_cast<unsigned short>(t.date().month());
  // Qt numbers the days from Monday 1 to Sunday 7, while SYSTEMTIME has Sunday as 0; the remainder
  // turns 7 into 0 and keeps the others.
  s.wDayOfWeek = static_cast<unsigned short>(t.date().dayOfWeek() % 7);
  s.wDay = static_cast<unsigned short>(t.date().day());
  s.wHour = static_cast<unsigned short>(t.time().hour());
  s.wMinute = static_cast<unsigned short>(t.time().minute());
  s.wSecond = static_cast<unsigned short>(t.time().second());
  s.wMilliseconds = static_cast<unsigned short>(t.time().msec());
  return s;
}

}  // namespace

CSetBoardLink::CSetBoardLink(CListEx<Echessboard_data*>* boards, QWidget* parent,
                             std::unique_ptr<HidTransport> transport)
    : QDialog(parent), boards_(boards), usb_(std::move(transport)) {
  setObjectName("CSetBoardLink");
  setWindowTitle("电子棋盘配置");

  auto* layout = new QVBoxLayout(this);
  auto* idRow = new QHBoxLayout;
  idRow->addWidget(new QLabel("棋盘编号:", this));
  idEdit_ = Named(new QLineEdit(this), kIdDevice);
  idEdit_->setReadOnly(true);
  idRow->addWidget(idEdit_, 1);
  layout->addLayout(idRow);

  auto* batteryBox = new QGroupBox("电池", this);
  auto* batteryRow = new QHBoxLayout(batteryBox);
  battery_ = Named(new QProgressBar(batteryBox), kIdBattery);
  battery_->setRange(0, 100);
  battery_->setValue(0);
  batteryRow->addWidget(battery_, 1);
  batteryText_ = Named(new QLineEdit(batteryBox), kIdBatteryText);
  batteryText_->setReadOnly(true);
  batteryRow->addWidget(batteryText_);
  layout->addWidget(batteryBox);

  auto* wifiBox = new QGroupBox("Wifi设置", this);
  auto* wifi = new QGridLayout(wifiBox);
  wifi->addWidget(new QLabel("名称:", wifiBox), 0, 0);
  nameEdit_ = Named(new QLineEdit(wifiBox), kIdWifiName);
  wifi->addWidget(nameEdit_, 0, 1);
  wifi->addWidget(new QLabel("密码:", wifiBox), 1, 0);
  passwordEdit_ = Named(new QLineEdit(wifiBox), kIdWifiPassword);
  passwordEdit_->setEchoMode(QLineEdit::Password);
  wifi->addWidget(passwordEdit_, 1, 1);
  writeButton_ = Named(new QPushButton("Wifi配置写入棋盘添加", wifiBox), kIdWrite);
  wifi->addWidget(writeButton_, 2, 0, 1, 2);
  layout->addWidget(wifiBox);

  layout->addWidget(Named(new QLabel("已有棋盘", this), kIdListHeading));
  list_ = Named(new QListWidget(this), kIdList);
  // Lines are kept in text order, which begins with the device id, so a new line need not end up
  // last.
  list_->setSortingEnabled(true);
  layout->addWidget(list_, 1);
  removeButton_ = Named(new QPushButton("移除", this), kIdRemove);
  layout->addWidget(removeButton_, 0, Qt::AlignRight);

  // No default button: Enter and Esc both close the dialog.
  for (QPushButton* b : {writeButton_, removeButton_}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  connect(writeButton_, &QPushButton::clicked, this, &CSetBoardLink::OnWifiBut);
  connect(removeButton_, &QPushButton::clicked, this, &CSetBoardLink::OnDelBut);
  // The signal is emitted on the receive thread; queuing it makes the handler run on the dialog's
  // thread, where widgets may be touched. It is connected before Open, because the receive thread
  // may emit as soon as it starts.
  connect(&usb_, &USBClass::usbMessage, this, [this](QByteArray bytes) { DoRecvUsbData(bytes.constData()); },
          Qt::QueuedConnection);

  timer_ = new QTimer(this);
  timer_->setObjectName("timer1");
  // Single shot, so that OnTimer itself decides when the next round begins.
  timer_->setSingleShot(true);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, &CSetBoardLink::OnTimer);
  timer_->start();

  meter_.initVol(0);
  if (usb_.Open()) ReddzqpnameBut();
  // Needs the outcome of Open above: with no board attached the controls are off before the dialog
  // is first shown.
  SetCountStite();
  LoadDivList();
}

CSetBoardLink::~CSetBoardLink() {
  timer_->stop();
  // Waits for the receive thread, so nothing more is emitted once the members start to go.
  usb_.Close();
}

void CSetBoardLink::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

// The reports go out in order, each under its own hold of the device lock. A failed one does not
// stop those after it.
void CSetBoardLink::DoSendUsbData(const unsigned char* data, int count) {
  for (Report& r : CommandReports(data, count)) usb_.Write(r.data(), static_cast<unsigned int>(r.size()));
}

void CSetBoardLink::ReddzqpnameBut() {
  if (!usb_.IsOpen()) {
    ui::MessageBox("设备未打开", "", MB_OK);
    return;
  }
  DoSendUsbData(reinterpret_cast<const unsigned char*>(kDeviceIdQuery), sizeof kDeviceIdQuery);
  // Marks the id as outstanding. The answer is delivered through the event queue, so it sets the
  // flag again only after this method has returned.
  idReceived_ = 0;
}

// Stays silent without a board, as OnTimer calls it every round.
void CSetBoardLink::ReadBat() {
  if (!usb_.IsOpen()) return;
  DoSendUsbData(reinterpret_cast<const unsigned char*>(kBatteryQuery), sizeof kBatteryQuery);
}

void CSetBoardLink::RefreshFields() {
  idEdit_->setText(QString::fromStdString(deviceId_));
  nameEdit_->setText(QString::fromStdString(wifiName_));
  passwordEdit_->setText(QString::fromStdString(wifiPassword_));
}

// Runs for every input report. The text ends at its first zero byte; unknown texts change nothing.
void CSetBoardLink::DoRecvUsbData(const char* text) {
  const BoardReply reply = ParseBoardReply(text);
  switch (reply.kind) {
    case BoardReply::DeviceId:
      deviceId_ = reply.deviceId;
      RefreshFields();
      idReceived_ = 1;
      break;
    case BoardReply::Battery: {
      batteryText_->setText(QString::fromStdString(reply.batteryText));
      meter_.setVol(static_cast<float>(reply.value));
      // The mean covers all sample slots, including those still at the initial 0, so the bar
      // climbs over the first readings after a start or a reconnect. The early, strongly negative
      // percentages are shown as 0.
      const int percent = BatteryPercent(meter_.getVol(), reply.decimal);
      battery_->setValue(percent < 0 ? 0 : percent > 100 ? 100 : percent);
      break;
    }
    case BoardReply::WifiAccepted:
      OnWifiAccepted();
      break;
    case BoardReply::None:
      break;
  }
}

QString CSetBoardLink::LineText(const Echessboard_data* b) const {
  const SYSTEMTIME& t = b->dateTime;
  return QString::fromStdString(pf::Format("%s IP:%s [%03d/%02d/%02d %02d:%02d:%02d']", b->device_id.c_str(),
                                           b->dev_IP.c_str(), t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                                           t.wSecond));
}

// Looks for the board among the displayed lines, not in the caller's list. A board whose line was
// removed therefore gets a new record, while one still displayed has its record updated. A
// repeated acceptance finds the line made by the first and adds no second record.
void CSetBoardLink::OnWifiAccepted() {
  int row = -1;
  Echessboard_data* record = nullptr;
  for (int i = 0; i < list_->count(); ++i) {
    Echessboard_data* b = RecordOf(list_->item(i));
    if (b && b->device_id == deviceId_) {
      row = i;
      record = b;
      break;
    }
  }
  if (!record) {
    record = new Echessboard_data;
    if (boards_) boards_->AddTail(record);
  }
  record->device_id = deviceId_;
  record->dateTime = ToSystemTime(now());
  // Still the address that OnWifiBut sent, because only GetIPadd moves the counter.
  record->dev_IP = counter_.Text();

  auto* item = new QListWidgetItem(LineText(record));
  item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(record)));
  if (row >= 0) {
    // takeItem hands the old line over to the caller, so it has to be deleted here; the record it
    // pointed to lives on in the new line.
    delete list_->takeItem(row);
    list_->insertItem(row, item);
  } else {
    list_->addItem(item);
  }
  list_->setCurrentItem(item);
  // Delayed so that this handler finishes and the list can show the new line before the notice
  // appears. With the dialog as context, the call is dropped if the dialog goes first.
  QTimer::singleShot(100, this, [] { ui::MessageBox(kNotice, kHint, MB_OK); });
}

// Checks in the order device, name, password, id, and stops at the first that fails. Nothing is
// added to the list here; that waits for the board's acceptance.
void CSetBoardLink::OnWifiBut() {
  if (!usb_.IsOpen()) {
    ui::MessageBox("设备未打开", "", MB_OK);
    return;
  }
  wifiName_ = Std(nameEdit_->text().trimmed());
  // Shows the trimmed name, which is the one sent.
  nameEdit_->setText(QString::fromStdString(wifiName_));
  if (wifiName_.empty()) {
    ui::MessageBox("请输入wifi路由器名称", kHint, MB_OK);
    nameEdit_->setFocus();
    return;
  }
  // The password goes to the board as typed: spaces may belong to it.
  wifiPassword_ = Std(passwordEdit_->text());
  if (wifiPassword_.empty()) {
    ui::MessageBox("请输入wifi密码", kHint, MB_OK);
    passwordEdit_->setFocus();
    return;
  }
  // Without the board's id its acceptance could not be told from another
  // board's, and the record would be listed without an id.
  if (!idReceived_) {
    ui::MessageBox("尚未读到棋盘编号，请稍等片刻再写入", kHint, MB_OK);
    return;
  }
  // Clicking again before the board accepts yields the same address, since no record holds it yet.
  const std::string ip = GetIPadd(counter_, boards_);
  std::string command, error;
  if (!BuildWifiCommand(wifiName_, wifiPassword_, ip, command, error)) {
    ui::MessageBox(error, kHint, MB_OK);
    return;
  }
  // The terminating zero is sent too: a 33-character command makes 34 bytes and fits one report,
  // while 64 characters need a second report just for the zero.
  DoSendUsbData(reinterpret_cast<const unsigned char*>(command.c_str()), static_cast<int>(command.size() + 1));
}

// Takes the line off the display but only marks the record, because the caller's list still points
// to it.
void CSetBoardLink::OnDelBut() {
  QListWidgetItem* item = list_->currentItem();
  Echessboard_data* record = RecordOf(item);
  if (!record) {
    ui::MessageBox("没有选择任何设备", kRemoveCaption, MB_OK);
    return;
  }
  const std::string question = pf::Format("是否要将 %s 移除", record->device_id.c_str());
  if (ui::MessageBox(question, kRemoveCaption, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  record->bDel = 1;
  delete list_->takeItem(list_->row(item));
}

// Acts only on a change between open and closed. The last state starts as 1, so a dialog that
// begins without a board counts as a change and turns the controls off. Losing the board also
// clears the id flag, which makes OnTimer ask again once a board is back.
void CSetBoardLink::SetCountStite() {
  const int open = usb_.IsOpen();
  if (open != lastOpen_) {
    for (QWidget* w : std::initializer_list<QWidget*>{nameEdit_, passwordEdit_, writeButton_}) w->setEnabled(open);
    if (!open) {
      batteryText_->clear();
      meter_.initVol(0);
      battery_->setValue(0);
      idReceived_ = 0;
    }
  }
  lastOpen_ = open;
}

// The lines borrow the records; deleting a line never frees one.
void CSetBoardLink::LoadDivList() {
  if (!boards_) return;
  for (Echessboard_data* b : *boards_) {
    if (!b) continue;
    auto* item = new QListWidgetItem(LineText(b));
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(b)));
    list_->addItem(item);
  }
}

void CSetBoardLink::OnTimer() {
  timer_->stop();
  if (!usb_.IsOpen()) usb_.Open();
  SetCountStite();
  if (usb_.IsOpen()) {
    if (!idReceived_) ReddzqpnameBut();
    ReadBat();
  }
  // Restarted as the last step, so the 100 ms count from the end of this round and rounds do not
  // pile up.
  timer_->start(100);
}

// The dialog lives on the stack, so its receive thread has ended and the board is closed before
// the caller continues.
void ShowBoardLink(CListEx<Echessboard_data*>* boards) {
  CSetBoardLink dlg(boards);
  dlg.exec();
}
