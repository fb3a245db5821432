/*
 * Shows a payment QR code in a modal dialog and polls the order service until the payment
 * succeeds, an error ends the run or the user closes the dialog. DoModal starts PollPayment on a
 * worker thread, which queues its outcome to the UI thread through ToDialog, where accept or
 * reject ends exec. Both threads share one PollState, whose closed flag stops the wait, the
 * running request and late results.
 */
#include "webpublish/QrodeDlg.h"

#include <json/json.h>
#include <qrencode.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "../level_strings.h"
#include "netclient/curl_api.h"
#include "netclient/httpclient.h"
#include "platform/format.h"
#include "platform/json.h"
#include "platform/strings.h"
#include "platform/textcodec.h"
#include "platform/ui.h"
#include "webpublish/HtmlCtrl.h"
#include "webpublish/endpoints.h"

// Held by shared_ptr in the dialog, the worker and the queued results, so it outlives whichever
// ends first. url and intervalMs are set before the thread starts and only read afterwards, so
// they need no lock.
struct CQrodeDlg::PollState {
  std::string url;
  int intervalMs = 3000;
  std::atomic<bool> closed{false};
  std::mutex mu;
  std::condition_variable cv;
  // Read and reset on the UI thread only.
  QPointer<CQrodeDlg> dialog;
};

namespace {

// Runs `f` on the UI thread with the dialog, when it is still there.
template <typename F>
void ToDialog(const std::shared_ptr<CQrodeDlg::PollState>& s, F f) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [s, f] {
        // Both tests run on delivery, so a result still queued when the dialog closes is dropped.
        if (s->dialog && !s->closed) f(s->dialog.data());
      },
      Qt::QueuedConnection);
}

size_t Collect(char* data, size_t size, size_t n, void* user) {
  // The reply comes in unterminated chunks; returning anything but the byte count would make
  // libcurl fail the transfer.
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

int Abort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<CQrodeDlg::PollState*>(user)->closed ? 1 : 0;
}

}  // namespace

void PollPayment(std::shared_ptr<CQrodeDlg::PollState> s) {
  while (!s->closed) {
    {
      // The wait comes first, so the first request goes out one interval after the start and later
      // ones are spaced by the same pause.
      std::unique_lock<std::mutex> lock(s->mu);
      s->cv.wait_for(lock, std::chrono::milliseconds(s->intervalMs), [&] { return s->closed.load(); });
    }
    if (s->closed) return;
    std::string reply;
    long status = 0;
    // Keeps this value when there is no libcurl or no handle, which leads into the failure branch
    // below.
    CURLcode rc = CURLE_FAILED_INIT;
    const nc::CurlApi* api = nc::Curl();
    if (CURL* c = api ? api->easy_init() : nullptr) {
      api->easy_setopt(c, CURLOPT_URL, s->url.c_str());
      api->easy_setopt(c, CURLOPT_USERAGENT, CHttpClient::kDefaultAgent);
      api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
      api->easy_setopt(c, CURLOPT_TIMEOUT_MS, 50000L);
      api->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
      api->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
      api->easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
      api->easy_setopt(c, CURLOPT_WRITEDATA, &reply);
      // Closing the dialog cuts a request short.
      api->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
      api->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Abort);
      api->easy_setopt(c, CURLOPT_XFERINFODATA, s.get());
      rc = api->easy_perform(c);
      api->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
      api->easy_cleanup(c);
    }
    // A request cut short by Abort also returns an error, so the flag is tested before that could
    // be shown as a failed connection.
    if (s->closed) return;
    if (rc != CURLE_OK || status != 200) {
      // Without libcurl the loader's reason goes with the message.
      const std::string why = api ? std::string() : "\n" + nc::CurlLoadError();
      ToDialog(s, [why](CQrodeDlg* d) {
        ui::MessageBox(pf::LoadStr(lvs::kConnectFailed) + why);
        d->reject();
      });
      return;
    }
    Json::Value v;
    if (!pf::json::Parse(reply, v)) {
      ToDialog(s, [reply](CQrodeDlg* d) {
        CHtmlDlg page(QString::fromStdString(pf::DecodeLegacyText(reply)), d);
        page.DoModal();
        d->reject();
      });
      return;
    }
    const Json::Value& code = pf::json::Member(v, "code");
    if (code.isNull()) {
      ToDialog(s, [](CQrodeDlg* d) {
        ui::MessageBox(pf::LoadStr(lvs::kCodeError));
        d->reject();
      });
      return;
    }
    // A code with another value means not paid yet, and the loop goes on to the next poll.
    if (code.isString() && code.asString() == "success") {
      ToDialog(s, [](CQrodeDlg* d) { d->accept(); });
      return;
    }
  }
}

CQrodeDlg::CQrodeDlg(const std::string& qrText, float amount, const std::string& orderId, int count,
                     QWidget* parent)
    : QDialog(parent), orderId_(orderId), count_(count), amount_(amount), qrText_(qrText) {
  setObjectName("CQrodeDlg");
  setWindowTitle(QString::fromStdString(pf::LoadStr(lvs::kQrCaption)));
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  f.setWeight(QFont::Normal);
  setFont(f);
  // Level H, the smallest version that holds the text.
  if (QRcode* q = QRcode_encodeString(qrText.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1)) {
    modules_ = q->width;
    // Four pixels per module plus a four-pixel white edge on each side: 21 modules give 4 * 21 + 8
    // = 92.
    const int side = 4 * modules_ + 8;
    code_ = QImage(side, side, QImage::Format_RGB32);
    code_.fill(Qt::white);
    QPainter p(&code_);
    for (int y = 0; y < modules_; ++y)
      for (int x = 0; x < modules_; ++x)
        if (q->data[y * modules_ + x] & 1) p.fillRect(4 + 4 * x, 4 + 4 * y, 4, 4, Qt::black);
    QRcode_free(q);
  }
  const int side = code_.isNull() ? 0 : code_.width();
  setFixedSize(std::max(side + 40, 240), 4 * modules_ + 90);
  state_ = std::make_shared<PollState>();
  const std::string base = wp::EndpointBase("OrderApiBase");
  state_->url = base + "/pollingPay/Index?orderid=" + ChttpStr::URLEncode(orderId);
}

CQrodeDlg::~CQrodeDlg() {
  if (state_) {
    state_->closed = true;
    state_->cv.notify_all();
  }
  if (poll_.joinable()) poll_.join();
}

std::vector<CQrodeDlg::Line> CQrodeDlg::Lines() const {
  const int m4 = 4 * modules_;
  auto line = [this](std::string text, int y) {
    // The text width is estimated at 6 pixels per GBK byte: 10 bytes in a 240-pixel window start
    // at x = (240 - 60) / 2 = 90.
    const int bytes = int(pf::GbkByteLength(text));
    return Line{std::move(text), (width() - bytes * 6) / 2, y};
  };
  // The code is drawn from y = 30. With 21 modules it ends at 122, and the two lower lines start
  // at 84 + 43 = 127 and 84 + 58 = 142.
  return {line(pf::Format(pf::LoadStr(lvs::kQrOrder).c_str(), orderId_.c_str()), 0),
          line(pf::Format(pf::LoadStr(lvs::kQrCount).c_str(), count_), 15),
          line(pf::Format(pf::LoadStr(lvs::kQrAmount).c_str(), double(amount_)), m4 + 43),
          line(pf::LoadStr(lvs::kQrScan), m4 + 58)};
}

void CQrodeDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.setFont(font());
  const std::vector<Line> lines = Lines();
  // Matched by index with the entries of Lines, so a new line needs a colour here too.
  const QColor colours[] = {Qt::black, Qt::blue, Qt::red, Qt::black};
  const QFontMetrics fm(font());
  for (size_t i = 0; i < lines.size(); ++i) {
    p.setPen(QPen(colours[i], 1));
    p.drawText(lines[i].x, lines[i].y + fm.ascent(), QString::fromStdString(lines[i].text));
  }
  if (!code_.isNull()) p.drawImage((width() - code_.width()) / 2, 30, code_);
}

void CQrodeDlg::closeEvent(QCloseEvent* e) {
  state_->closed = true;
  state_->cv.notify_all();
  QDialog::closeEvent(e);
}

int CQrodeDlg::DoModal() {
  // Interval and dialog must be in place before the thread starts. closed is never cleared again,
  // so one object serves one run.
  state_->intervalMs = PollIntervalMs;
  state_->dialog = this;
  poll_ = std::thread(PollPayment, state_);
  const int r = exec();
  // The poll sleeps on the flag and aborts its request on it: it ends at once.
  state_->closed = true;
  state_->cv.notify_all();
  state_->dialog = nullptr;
  // Joining on the UI thread cannot deadlock, because the worker only queues calls and never waits
  // for them.
  if (poll_.joinable()) poll_.join();
  return r == QDialog::Accepted ? IDOK : IDCANCEL;
}
