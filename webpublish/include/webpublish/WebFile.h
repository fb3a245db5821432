#pragma once
// Downloads for the report library: one URL to one local file in a progress
// window, and the report-style gallery that returns the style the user picked.
#include <QDialog>
#include <QString>
#include <string>

#include "netclient/exchange_control.h"
#include "webpublish/HtmlCtrl.h"
#include "webpublish/export.h"

class QLabel;
class QProgressBar;

// The account sent with every download ("qorl.ini", section [WebFile]); the
// password is stored protected. No value is built in.
struct WebFileAccount {
  std::string user;
  std::string password;
};
WP_API WebFileAccount ReadWebFileAccount();
// False when the settings file cannot be written or the password cannot be
// protected (nothing is then stored in clear).
WP_API bool SaveWebFileAccount(const WebFileAccount& account);

class WP_API CWebFile {
 public:
  CWebFile() = default;
  virtual ~CWebFile() = default;

  // 1 when the file arrived and replaced `localPath` (the window closes
  // itself), 0 when the user closed the window (after a failure shown in it,
  // or in the middle of the transfer). The old file stays until the whole
  // download is written.
  int FilseDownload(const std::string& url, const std::string& localPath);
  // Shows the gallery page; the text after "Down:" of the link the user
  // clicked, or empty.
  std::string WebDownloadGrf(const std::string& address);
};

// The gallery window (object name "CWebDownloadGrf"); its page control takes
// the place of the child "2000".
class WP_API CWebDownloadGrf : public QDialog {
  Q_OBJECT
 public:
  explicit CWebDownloadGrf(const QString& address, QWidget* parent = nullptr);
  QString Result() const { return result_; }
  CHtmlCtrl* Html() { return &html_; }

 private:
  CHtmlCtrl html_;
  QString address_;
  QString result_;
};

// The download window (object name "CWebFilseDownload"): status line
// "static2003", progress bar "progress1140".
class WP_API CWebFilseDownload : public QDialog {
  Q_OBJECT
 public:
  CWebFilseDownload(const std::string& localPath, const std::string& url, QWidget* parent = nullptr);
  // Runs the download and then the window; 1 on success, else 0.
  int DoModal();
  QString Status() const;

  // The whole download's limit, by the size the server announces.
  nc::TransferLimit Limit;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  enum class Outcome { Done, Failed, Aborted };
  Outcome Download();
  void SetStatus(const std::string& text);

  std::string path_;
  std::string url_;
  QLabel* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  bool running_ = false;
  bool aborted_ = false;
};
