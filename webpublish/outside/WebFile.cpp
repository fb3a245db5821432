/*
 * Keeps the web file account in an ini file, lets the user choose a report template from a web
 * page, and downloads a file behind a progress dialog. A download runs on the calling thread:
 * DoModal shows the dialog and calls Download, whose libcurl callbacks write the data and pump Qt
 * events so that the window can repaint and be closed. Closing it only raises a flag, which the
 * callbacks read to stop the transfer. Data goes to a side file first, and that replaces the
 * target only after a complete answer.
 */
#include "webpublish/WebFile.h"

#include "netclient/curl_api.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/secret.h"
#include "platform/strings.h"
#include "platform/textcodec.h"

namespace {

constexpr int kCmdDown = 1125;
const HTMLCMDMAP kGalleryCmds = {"Down:", kCmdDown};
constexpr const char* kAccountSection = "WebFile";

std::string AccountFile() { return pf::JoinPath(GetDocumentsDir(), "qorl.ini"); }

// "scheme://host[:port]" and the object path (query included), as given.
struct UrlParts {
  std::string origin;
  std::string object = "/";
};
// The scheme is matched in any letter case and returned in lower case; host and path keep theirs.
// With no slash after the host, the object keeps its default "/".
bool SplitUrl(const std::string& url, UrlParts& out) {
  const size_t sep = url.find("://");
  if (sep == std::string::npos) return false;
  std::string scheme = url.substr(0, sep);
  for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") return false;
  const size_t slash = url.find('/', sep + 3);
  out.origin = scheme + url.substr(sep, slash == std::string::npos ? std::string::npos : slash - sep);
  if (slash != std::string::npos) out.object = url.substr(slash);
  // The 3 stands for "://", so an address whose host is empty is refused.
  return out.origin.size() > scheme.size() + 3;
}

}  // namespace

WebFileAccount ReadWebFileAccount() {
  WebFileAccount a;
  a.user = GetPrivateProfileString(kAccountSection, "UserName", "", AccountFile());
  a.password = pf::ReadSecretSetting(GetPrivateProfileString(kAccountSection, "Password", "", AccountFile()));
  return a;
}

// An empty password is stored as empty text, without the protection step.
bool SaveWebFileAccount(const WebFileAccount& account) {
  std::string stored;
  if (!account.password.empty()) {
    stored = pf::ProtectSecret(account.password);
    // Returning before either write leaves the stored name and password as they were when
    // protection fails.
    if (stored.empty()) return false;
  }
  return WritePrivateProfileString(kAccountSection, "UserName", account.user, AccountFile()) &&
         WritePrivateProfileString(kAccountSection, "Password", stored, AccountFile());
}

// ---------------------------------------------------------------- gallery

CWebDownloadGrf::CWebDownloadGrf(const QString& address, QWidget* parent) : QDialog(parent), address_(address) {
  setObjectName("CWebDownloadGrf");
  setWindowTitle(QStringLiteral("web报表样式下载"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  auto* placeholder = new QLabel(this);
  // The same number is passed to CreateFromStatic below; change both together.
  placeholder->setObjectName("2000");
  box->addWidget(placeholder);
  resize(720, 520);
  html_.SetHideContextMenu(1);
  html_.CreateFromStatic(2000, this, address_);
  html_.SetCmdMap(&kGalleryCmds);
  connect(&html_, &CHtmlCtrl::Command, this, [this](int id) {
    if (id != kCmdDown) return;
    html_.Navigate(QStringLiteral("about:blank"));
    result_ = html_.CommandArg();
    accept();
  });
}

// Gives the argument of the page's command, or empty text when the dialog ends in any way but
// accept().
std::string CWebFile::WebDownloadGrf(const std::string& address) {
  CWebDownloadGrf dlg(QString::fromStdString(address));
  return dlg.exec() == QDialog::Accepted ? dlg.Result().toStdString() : std::string();
}

// ---------------------------------------------------------------- download

CWebFilseDownload::CWebFilseDownload(const std::string& localPath, const std::string& url, QWidget* parent)
    : QDialog(parent), path_(localPath), url_(url) {
  setObjectName("CWebFilseDownload");
  setWindowTitle(QStringLiteral("web文件下载"));
  auto* box = new QVBoxLayout(this);
  status_ = new QLabel(this);
  status_->setObjectName("static2003");
  status_->setWordWrap(true);
  box->addWidget(status_);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("progress1140");
  progress_->setRange(0, 100);
  progress_->setValue(0);
  box->addWidget(progress_);
  resize(420, 110);
}

QString CWebFilseDownload::Status() const { return status_->text(); }

void CWebFilseDownload::SetStatus(const std::string& text) { status_->setText(QString::fromStdString(text)); }

// Download is still on the call stack while running_ is set, so the transfer cannot be torn down
// here. The flag makes the next callback end it.
void CWebFilseDownload::closeEvent(QCloseEvent* e) {
  if (running_) aborted_ = true;
  QDialog::closeEvent(e);
}

// Escape arrives here without a close event, so the flag has to be raised here as well.
void CWebFilseDownload::reject() {
  if (running_) aborted_ = true;
  QDialog::reject();
}

namespace {

constexpr int kTotalLimitText = 70712;  // "整个传送超过了%d秒的时限，已停止等待"
constexpr int kRateText = 70714;        // "平均每秒只传送了%d字节"

// State shared by Download and the two callbacks, which get it as their user pointer. It lives on
// Download's stack and must outlast easy_perform.
struct Transfer {
  const nc::CurlApi* api = nullptr;
  CURL* curl = nullptr;
  std::string part;  // the ".upg" file
  std::FILE* file = nullptr;
  bool fileError = false;
  long status = 0;
  curl_off_t bytes = 0;
  QProgressBar* progress = nullptr;
  // Points at the dialog's own flag, so a close handled while events are pumped is seen at once.
  const bool* aborted = nullptr;
  // The whole-exchange limit: a trickle fast enough for the low-speed limit
  // must still end.
  const nc::TransferLimit* limit = nullptr;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  long limitMs = 0;  // the limit that ended the download, 0 while none did
  int64_t rate = 0;  // bytes a second up to then

  // Called only once the status is known to be 200, so an error answer creates no side file. Mode
  // "wb" empties one left from an earlier run.
  bool Open() {
    file = std::fopen(part.c_str(), "wb");
    if (!file) fileError = true;
    return file != nullptr;
  }
};

// Returning less than the block's length makes libcurl stop with a write error; that is how an
// abort, a failed open and a failed write all end the transfer.
size_t OnData(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  if (*t->aborted) return 0;
  if (t->status == 0) t->api->easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &t->status);
  // Claiming the whole block lets the exchange finish normally, so that Download can report the
  // status.
  if (t->status != 200) return len;  // an error page is not kept
  if (!t->file && !t->Open()) return 0;
  t->bytes += curl_off_t(len);
  // Stays negative when the length is unknown. With a total of 1200, 300 received bytes move the
  // bar to 25.
  curl_off_t total = -1;
  t->api->easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
  // Without a length the bar stays where it is.
  if (total > 0) t->progress->setValue(int(std::min<curl_off_t>(100, t->bytes * 100 / total)));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // The events just handled may have closed the dialog, so the flag is read again before writing.
  if (*t->aborted) return 0;
  return std::fwrite(data, 1, len, t->file) == len ? len : 0;
}

// libcurl also calls this while no data arrives, so a close or the time limit takes effect on a
// stalled connection too. A nonzero result ends the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  if (t->limit) {
    // Bounded by what arrived, never by the size the server announces.
    const long ms = t->limit->LimitMs(int64_t(dlnow) + int64_t(ulnow));
    const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t->start);
    if (ms > 0 && ran.count() > ms) {
      t->limitMs = ms;
      // Bytes times 1000 over milliseconds: 30000 bytes in 60000 ms give 500 a second.
      t->rate = ran.count() > 0 ? (int64_t(dlnow) + int64_t(ulnow)) * 1000 / ran.count() : 0;
      return 1;
    }
  }
  return *t->aborted ? 1 : 0;
}

}  // namespace

// Each Failed return first puts its reason in the status label; Aborted leaves the label alone.
CWebFilseDownload::Outcome CWebFilseDownload::Download() {
  UrlParts parts;
  if (!SplitUrl(url_, parts)) {
    SetStatus("连接服务器失败！");
    return Outcome::Failed;
  }
  // The whole object path is form-encoded ("/" and "." too) and sent as the
  // request target exactly as encoded.
  const std::string target = ChttpStr::URLEncode(parts.object);
  const WebFileAccount account = ReadWebFileAccount();
  const std::string body = "username=" + account.user + "&password=" + account.password;

  Transfer t;
  t.api = nc::Curl();
  t.curl = t.api ? t.api->easy_init() : nullptr;
  t.part = path_ + ".upg";
  t.progress = progress_;
  t.aborted = &aborted_;
  t.limit = &Limit;
  if (!t.curl) {
    // Without libcurl the reason goes with the message.
    SetStatus(t.api ? std::string("连接服务器失败！") : "连接服务器失败！\n" + nc::CurlLoadError());
    return Outcome::Failed;
  }
  const nc::CurlApi& api = *t.api;
  curl_slist* headers = api.slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded;charset=UTF-8");
  // Only scheme, host and port count here, as the request target set below replaces the path.
  const std::string origin = parts.origin + "/";
  api.easy_setopt(t.curl, CURLOPT_URL, origin.c_str());
  api.easy_setopt(t.curl, CURLOPT_REQUEST_TARGET, target.c_str());
  // Post fields alone would make this a POST; the custom verb changes just the method word, so the
  // form body travels with a GET.
  api.easy_setopt(t.curl, CURLOPT_CUSTOMREQUEST, "GET");
  // libcurl keeps this pointer without copying, so body must live until easy_perform returns.
  api.easy_setopt(t.curl, CURLOPT_POSTFIELDS, body.c_str());
  api.easy_setopt(t.curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
  api.easy_setopt(t.curl, CURLOPT_HTTPHEADER, headers);
  api.easy_setopt(t.curl, CURLOPT_NOPROXY, "*");
  api.easy_setopt(t.curl, CURLOPT_NOSIGNAL, 1L);
  // A redirect is not followed and ends up as a status other than 200.
  api.easy_setopt(t.curl, CURLOPT_FOLLOWLOCATION, 0L);
  api.easy_setopt(t.curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  // Together with the next option: less than 1 byte a second for 7 seconds ends the transfer.
  api.easy_setopt(t.curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api.easy_setopt(t.curl, CURLOPT_LOW_SPEED_TIME, 7L);
  api.easy_setopt(t.curl, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(t.curl, CURLOPT_SSL_VERIFYHOST, 2L);
  api.easy_setopt(t.curl, CURLOPT_WRITEFUNCTION, OnData);
  api.easy_setopt(t.curl, CURLOPT_WRITEDATA, &t);
  // Without this libcurl would not call OnProgress at all.
  api.easy_setopt(t.curl, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(t.curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  api.easy_setopt(t.curl, CURLOPT_XFERINFODATA, &t);

  running_ = true;
  CURLcode rc = api.easy_perform(t.curl);
  running_ = false;
  // OnData does not run for an answer without a body, so the status may still be unread. It must
  // be fetched before the handle is cleaned up.
  if (t.status == 0) api.easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
  api.easy_cleanup(t.curl);
  api.slist_free_all(headers);

  // An empty file is a whole file too.
  if (rc == CURLE_OK && t.status == 200 && !t.file && !t.Open()) rc = CURLE_WRITE_ERROR;
  bool written = true;
  // Buffered data may reach the disk only now, so a failed close counts as a failed write.
  if (t.file) written = std::fclose(t.file) == 0;
  // t.file is closed by now but still non-null; it serves only as the sign that the side file was
  // created.
  auto dropPart = [&] {
    if (t.file) std::remove(t.part.c_str());
  };

  // Tested first, because an abort also shows up as a libcurl error and would be reported as a
  // broken download.
  if (aborted_) {
    dropPart();
    return Outcome::Aborted;
  }
  if (t.status == 0) {
    SetStatus("连接服务器失败！");
    return Outcome::Failed;
  }
  if (t.status != 200) {
    SetStatus(pf::Format("%snPOST出错，错误码：%d", url_.c_str(), int(t.status)));
    return Outcome::Failed;
  }
  // A failed open also sets rc to a write error, so this test has to precede the general one.
  if (t.fileError) {
    SetStatus("写文件" + path_ + "错误！\n文件正在使用中");
    return Outcome::Failed;
  }
  if (rc != CURLE_OK || !written) {
    // A cut-off or unreadable answer: the old file stays.
    dropPart();
    // The time limit goes first, since rc then says only that a callback stopped the transfer.
    // Seconds are rounded up, 90500 ms reading as 91, and the rate is capped because the format
    // takes an int.
    const std::string why = t.limitMs > 0 ? pf::Format(pf::LoadStr(kTotalLimitText).c_str(), int((t.limitMs + 999) / 1000)) +
                                                "，" + pf::Format(pf::LoadStr(kRateText).c_str(), int(std::min<int64_t>(t.rate, INT_MAX)))
                            : rc != CURLE_OK ? nc::CurlErrorText(rc)
                                             : std::string(std::strerror(errno));
    SetStatus(path_ + " 下载中断：" + why);
    return Outcome::Failed;
  }
  // One rename over the old file: it is either the old one or the new one.
  if (std::rename(t.part.c_str(), path_.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    dropPart();
    SetStatus("写文件" + path_ + "错误！\n" + why);
    return Outcome::Failed;
  }
  progress_->setValue(100);
  SetStatus(path_ + "完成更新!");
  return Outcome::Done;
}

int CWebFilseDownload::DoModal() {
  // Needed because show() alone does not block the other windows while the callbacks pump events.
  setWindowModality(Qt::ApplicationModal);
  show();
  SetStatus(path_ + " 开始下载");
  const Outcome o = Download();
  if (o == Outcome::Done) {
    accept();
    return 1;
  }
  if (o == Outcome::Aborted) {
    hide();
    return 0;
  }
  // The transfer is over; this loop only keeps the window open so that the user can read the
  // reason.
  exec();
  return 0;
}

int CWebFile::FilseDownload(const std::string& url, const std::string& localPath) {
  CWebFilseDownload dlg(localPath, url);
  return dlg.DoModal();
}
