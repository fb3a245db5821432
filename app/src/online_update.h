#pragma once
// Keeping an installation current. The reference-data refresh runs once per
// start on a thread of its own: each reference file ("county", "city", ...)
// whose version on the platform differs from the recorded one is downloaded
// and replaces the local copy. The online update compares the installed
// version with the one the update page offers and, when the offer is newer,
// downloads the updater program, checks its detached Ed25519 signature
// against the installation's public key and starts it.
#include <QDialog>
#include <string>

class CMainDataSever;
class JCThreadManager;
class QWidget;

// The reference files, in the order the refresh takes them.
const char* const* ReferenceKinds(int* count);

// Starts RefreshReferenceData on a thread of its own and returns at once.
void StartReferenceRefresh(CMainDataSever* dm);
// Waits for a refresh thread that is still running (at exit).
void JoinReferenceRefresh();
// Refreshes every reference file in order, stopping at the first failure.
void RefreshReferenceData(CMainDataSever* dm);
// One reference file: false stops the refresh (no reply, failed download).
bool UpdateReferenceFile(CMainDataSever* dm, const std::string& kind);

// True when `sigPath` holds a valid Ed25519 signature of the bytes of `path`
// under `publicKey` (the 32-byte raw key in base64, or a PEM public key).
bool VerifyDetachedSignature(const std::string& path, const std::string& sigPath, const std::string& publicKey);

// The update page's host and the updater's signing key (deploy.ini [Update]).
std::string UpdateHost();
std::string UpdatePublicKey();

// The silent check of every start: the local steps run at once, the update
// page is asked on a thread of its own (an unreachable server must not hold
// the window for the request's time-out), and only a newer offer comes back
// to the UI thread to be asked about, as the check on request asks.
void StartSilentUpdateCheck(JCThreadManager* jobs, QWidget* parent);
// Waits for a question to the update page that is still running (at exit).
void JoinSilentUpdateCheck();

// The online update check; it runs whole in the constructor on the calling
// (UI) thread.
class CUpdateSf {
 public:
  // `jobs`, when given, runs the download behind the wait dialog.
  explicit CUpdateSf(int silent, JCThreadManager* jobs = nullptr, QWidget* parent = nullptr);
  virtual ~CUpdateSf();

  // The check's three steps. Local: the installed version and a leftover
  // updater; true when the update page is to be asked. The page's question
  // (QueryUpdateServer) touches no window when silent. The offer: the
  // question to the user and the download.
  bool CheckLocal();
  void AskAndDownload();

  // Starts a downloaded updater that is newer than the installation and
  // carries a valid signature.
  bool RunUpdater();
  bool QueryUpdateServer();
  bool DownloadUpdater(const std::string& target);
  // The job body of the download (worker thread).
  static int DownloadUpdaterJob(CUpdateSf* self);

  // The installed version: "DisplayVersion" of the uninstall entry, 0 when
  // it cannot be read.
  static float InstalledVersion();

  std::string m_strTarget;
  std::string m_strDownUrl;
  bool m_bDownloaded = false;
  bool m_bCancelled = false;  // the user stopped the download
  std::string m_strNotesUrl;
  float m_fOffered = 0;
  float m_fInstalled = 0;
  unsigned char m_bSilent = 0;

 private:
  friend void StartSilentUpdateCheck(JCThreadManager* jobs, QWidget* parent);
  struct Deferred {};
  // A silent check whose steps the caller runs.
  CUpdateSf(Deferred, JCThreadManager* jobs, QWidget* parent);

  JCThreadManager* jobs_;
  QWidget* parent_;
};

// "发现更新": the question and the release notes, "立即升级" or "取消".
class CSysUpdataDlg : public QDialog {
  Q_OBJECT
 public:
  CSysUpdataDlg(const std::string& question, const std::string& notesAddress, QWidget* parent = nullptr);
};
