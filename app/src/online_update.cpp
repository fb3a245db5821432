/*
 * Keeps the reference data files and the installed program up to date. The reference side compares
 * the version offered for each kind with the one noted in checkVersion.ini. The program side is
 * CUpdateSf, whose steps run in the order CheckLocal, QueryUpdateServer, AskAndDownload, since
 * each uses fields set by the one before. Downloads arrive under a .upg name and are renamed into
 * place, the updater only after its Ed25519 signature has been verified. The reference refresh and
 * the silent check each have one background thread, guarded by its own mutex and ended by a join
 * function.
 */
#include "online_update.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QApplication>
#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "helpers.h"
#include "matchedit/MainDataSever.h"
#include "netclient/exchange_control.h"
#include "netclient/filetransfer.h"
#include "netclient/httpclient.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/launch.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "wait_dialog.h"
#include "webpublish/HtmlCtrl.h"
#include "webpublish/LinkVantora.h"

namespace {

enum : int {
  IDS_OK_CANCEL_CANCEL_ = 64202,
  IDS_UPD_NOT_INSTALLED = 66710,
  IDS_UPD_QUESTION = 66711,
  IDS_UPD_DOWNLOAD_FAILED = 66712,
  IDS_UPD_NO_SERVER = 66713,
  IDS_UPD_NEWEST = 66714,
  IDS_UPD_CAPTION = 66715,
  IDS_UPD_NOW = 66716,
};

const char* const kKinds[] = {"county", "city", "province", "eventtype", "rating", "city"};

std::string DataFile(const std::string& name) { return pf::JoinPath(GetDocumentsDir(), name); }

std::string DeploySetting(const char* key) {
  return GetPrivateProfileString("Update", key, "", pf::JoinPath(GetProgramDir(), "deploy.ini"));
}

// Replaces `target` by `from` in one step: the old file stays until the new
// one has taken its name.
bool MoveOver(const std::string& from, const std::string& target) {
  // The error_code overload reports failure through the result, so callers can clean up without
  // catching exceptions.
  std::error_code ec;
  std::filesystem::rename(from, target, ec);
  return !ec;
}

// Errors are ignored on purpose: callers also clean up files that were never written or have
// already been renamed.
void Remove(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// The mutex guards the thread object, not the data the refresh touches. A finished thread stays
// joinable until it is joined.
std::mutex refreshMu;
std::thread refreshThread;

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Accepts a PEM public key or the base64 of a raw 32-byte Ed25519 key. Returns null for anything
// else; the caller owns the result.
std::unique_ptr<EVP_PKEY, PkeyFree> ReadPublicKey(const std::string& text) {
  if (text.find("-----BEGIN") != std::string::npos) {
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    if (!bio) return nullptr;
    EVP_PKEY* k = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // PEM can hold other key types, such as RSA; these are refused here so that both forms yield
    // only Ed25519.
    if (k && EVP_PKEY_get_id(k) != EVP_PKEY_ED25519) {
      EVP_PKEY_free(k);
      return nullptr;
    }
    return std::unique_ptr<EVP_PKEY, PkeyFree>(k);
  }
  // Decoding stops at the first illegal character instead of skipping it, so a damaged setting
  // gives no key rather than a different one.
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != 32) return nullptr;
  return std::unique_ptr<EVP_PKEY, PkeyFree>(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(decoded.decoded.constData()), 32));
}

bool ReadAll(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

const char* const* ReferenceKinds(int* count) {
  if (count) *count = static_cast<int>(std::size(kKinds));
  return kKinds;
}

std::string UpdateHost() {
  // QueryUpdateServer appends a path that starts with a slash, so trailing ones are dropped here.
  std::string h = DeploySetting("UpdateHost");
  while (!h.empty() && h.back() == '/') h.pop_back();
  return h;
}

std::string UpdatePublicKey() { return DeploySetting("UpdatePublicKey"); }

// True only when the key, both files and the signature all check out; an unreadable file or key
// counts as a failed check.
bool VerifyDetachedSignature(const std::string& path, const std::string& sigPath, const std::string& publicKey) {
  auto key = ReadPublicKey(publicKey);
  if (!key) return false;
  std::string data, sig;
  // An Ed25519 signature is exactly 64 raw bytes, so one stored as text is refused.
  if (!ReadAll(path, data) || !ReadAll(sigPath, sig) || sig.size() != 64) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // Ed25519 hashes internally, so no digest is named, and it has no streaming form: the whole file
  // is verified in one call from memory.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

// ---------------------------------------------------------------------------
// The reference-data refresh

bool UpdateReferenceFile(CMainDataSever* dm, const std::string& kind) {
  float offered = 0;
  std::string path;
  CLinkVantora link(dm, false);
  const int r = link.checkVersion(kind, &offered, &path);
  if (r == -1) return false;
  // A result other than 0 and -1 leaves the file alone and counts as success, so the refresh goes
  // on to the next kind.
  if (r != 0) return true;
  const std::string versions = DataFile("checkVersion.ini");
  const double local = pf::ParseDouble(GetPrivateProfileString(kind, "var", "0", versions, 100));
  // The offered version is a float and the stored one is parsed as a double, so equal versions
  // differ slightly: 1.2 as a float is about 1.20000005, which is within the tolerance. A lower
  // offered version also counts as a change and is fetched.
  if (std::fabs(offered - local) <= 1e-6) return true;
  const std::string target = DataFile(kind + ".ini");
  // Being in the same folder as the target lets the rename replace it in one step.
  const std::string upg = target + ".upg";
  ui::ProgressBar progress;
  if (!CFilesPup().Download(path, upg, &progress)) {
    Remove(upg);
    return false;
  }
  if (!MoveOver(upg, target)) {
    Remove(upg);
    return false;
  }
  // Noted only once the new file is in place, so a failed download is tried again at the next
  // refresh.
  WritePrivateProfileString(kind, "var", pf::FormatG(offered), versions);
  return true;
}

// Stops at the first kind that fails, leaving the later ones for another run.
void RefreshReferenceData(CMainDataSever* dm) {
  for (const char* kind : kKinds)
    if (!UpdateReferenceFile(dm, kind)) return;
}

// Does nothing while an earlier thread is still unjoined, even if its work is done. The thread
// keeps the bare pointer, so dm must live until JoinReferenceRefresh returns.
void StartReferenceRefresh(CMainDataSever* dm) {
  std::lock_guard<std::mutex> g(refreshMu);
  if (refreshThread.joinable()) return;
  refreshThread = std::thread([dm] { RefreshReferenceData(dm); });
}

// Must run before the program ends if a refresh was started: destroying a joinable std::thread
// terminates the process. Afterwards a new refresh can be started.
void JoinReferenceRefresh() {
  std::lock_guard<std::mutex> g(refreshMu);
  if (refreshThread.joinable()) refreshThread.join();
}

// ---------------------------------------------------------------------------
// The online update

float CUpdateSf::InstalledVersion() {
  std::string text;
  // 0 stands for "not installed", which CheckLocal and RunUpdater both test for.
  if (ReadRegistryString(HKEY_LOCAL_MACHINE, kUninstallSubkey, "DisplayVersion", text) != 0) return 0;
  return static_cast<float>(pf::ParseDouble(text));
}

// Runs the whole update before returning, including the question and the download.
CUpdateSf::CUpdateSf(int silent, JCThreadManager* jobs, QWidget* parent)
    : m_bSilent(static_cast<unsigned char>(silent)), jobs_(jobs), parent_(parent) {
  if (CheckLocal() && QueryUpdateServer()) AskAndDownload();
}

// Only stores its arguments, so that StartSilentUpdateCheck can run the steps on different
// threads.
CUpdateSf::CUpdateSf(Deferred, JCThreadManager* jobs, QWidget* parent) : m_bSilent(1), jobs_(jobs), parent_(parent) {}

// True means go on and ask the server: the installed version is known and no leftover updater was
// started.
bool CUpdateSf::CheckLocal() {
  m_fInstalled = InstalledVersion();
  if (m_fInstalled == 0) {
    if (!m_bSilent) ui::MessageBox(pf::LoadStr(IDS_UPD_NOT_INSTALLED));
    return false;
  }
  return !RunUpdater();
}

void CUpdateSf::AskAndDownload() {
  const std::string question =
      pf::Format(pf::LoadStr(IDS_UPD_QUESTION).c_str(), double(m_fInstalled), double(m_fOffered));
  int answer = IDCANCEL;
  if (m_strNotesUrl.empty()) {
    answer = ui::MessageBox(question, "", MB_OKCANCEL | MB_ICONQUESTION);
  } else {
    CSysUpdataDlg dlg(question, m_strNotesUrl, parent_);
    answer = dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
  }
  if (answer != IDOK) return;
  const std::string target = DataFile("Trelmix.exe");
  if (DownloadUpdater(target)) {
    pf::StartDetached(target);
    // Lets RunUpdater start this file again later if the installed version is still below the one
    // noted here.
    WritePrivateProfileString("Server", "upVersion", pf::FormatG(m_fOffered), DataFile("updataAdd.ini"));
  } else if (!m_bCancelled) {
    // Shown even in silent mode, since the user has agreed to the download by now; a cancelled one
    // needs no message.
    ui::MessageBox(pf::LoadStr(IDS_UPD_DOWNLOAD_FAILED));
  }
}

namespace {
std::mutex checkMu;
std::thread checkThread;
}  // namespace

// The local check runs in the calling thread, the server query in the background and the question
// back on the GUI thread. The shared pointer keeps the object alive through all three.
void StartSilentUpdateCheck(JCThreadManager* jobs, QWidget* parent) {
  std::shared_ptr<CUpdateSf> check(new CUpdateSf(CUpdateSf::Deferred{}, jobs, parent));
  if (!check->CheckLocal()) return;
  std::lock_guard<std::mutex> g(checkMu);
  if (checkThread.joinable()) return;
  // hasWindow tells a parent that has since been destroyed from one that was never given; the
  // QPointer is null in both cases.
  QPointer<QWidget> window(parent);
  checkThread = std::thread([check, window, hasWindow = parent != nullptr] {
    if (!check->QueryUpdateServer()) return;
    // Widgets may only be used on the GUI thread, so the question is queued to qApp's thread.
    // Queuing also lets this thread finish without waiting for an answer, so a join from the GUI
    // thread does not deadlock.
    QMetaObject::invokeMethod(
        qApp,
        [check, window, hasWindow] {
          if (hasWindow && !window) return;  // the window closed meanwhile
          check->AskAndDownload();
        },
        Qt::QueuedConnection);
  });
}

// Waits for the server query only; a question already queued may still appear afterwards.
void JoinSilentUpdateCheck() {
  std::lock_guard<std::mutex> g(checkMu);
  if (checkThread.joinable()) checkThread.join();
}

CUpdateSf::~CUpdateSf() = default;

bool CUpdateSf::RunUpdater() {
  const float up = static_cast<float>(
      pf::ParseDouble(GetPrivateProfileString("Server", "upVersion", "0", DataFile("updataAdd.ini"), 100)));
  const std::string target = DataFile("Trelmix.exe");
  // Starts the leftover only while it is newer than the installation: with 2.5 noted and 2.4
  // installed it runs, and once 2.5 is installed it does not.
  if (m_fInstalled == 0 || up == 0 || !(up > m_fInstalled) || !std::filesystem::exists(target)) return false;
  // A leftover is started only with its signature intact.
  if (!VerifyDetachedSignature(target, target + ".sig", UpdatePublicKey())) return false;
  pf::StartDetached(target);
  return true;
}

bool CUpdateSf::QueryUpdateServer() {
  std::string reply;
  const std::string host = UpdateHost();
  CHttpClient http;
  if (host.empty() || http.HttpGet((host + "/kvexpr/getkvexprUpdata.html").c_str(), " ", reply, 20000) != 0) {
    if (!m_bSilent) ui::MessageBox(pf::LoadStr(IDS_UPD_NO_SERVER));
    return false;
  }
  // The reply is "version,download address", with the address of the notes as an optional third
  // field.
  std::vector<std::string> fields;
  SplitString(fields, reply, ',');
  bool ok = false;
  if (fields.size() >= 2) {
    m_strDownUrl = fields[1];
    m_fOffered = static_cast<float>(pf::ParseDouble(fields[0]));
    if (fields.size() > 2) m_strNotesUrl = fields[2];
    ok = true;
  }
  // Only a strictly higher version is offered: 2.4 against an installed 2.4 ends here.
  if (!(m_fInstalled < m_fOffered)) {
    if (!m_bSilent) ui::MessageBox(pf::LoadStr(IDS_UPD_NEWEST));
    return false;
  }
  return ok;
}

// Takes its input from m_strDownUrl and m_strTarget and leaves its outcome in m_bDownloaded and
// m_bCancelled, which the caller reads afterwards.
int CUpdateSf::DownloadUpdaterJob(CUpdateSf* self) {
  self->m_bDownloaded = false;
  self->m_bCancelled = false;
  const std::string upg = self->m_strTarget + ".upg";
  const std::string sig = self->m_strTarget + ".sig";
  const std::string sigUpg = sig + ".upg";
  ui::ProgressBar progress;
  CFilesPup files;
  const bool fetched = files.Download(self->m_strDownUrl, upg, &progress) &&
                       files.Download(self->m_strDownUrl + ".sig", sigUpg, &progress);
  // Nothing unsigned replaces the updater: no key, no signature or a bad one
  // is a failed download.
  // A Cancel that came as the files arrived still keeps the updater there was.
  self->m_bCancelled = nc::CancelRequested();
  // The order matters: the signature is checked on the .upg files before either is renamed. The
  // signature moves first, so if the second rename fails, the old updater is left beside a
  // signature made for the new file and RunUpdater will not start it.
  if (!fetched || self->m_bCancelled || !VerifyDetachedSignature(upg, sigUpg, UpdatePublicKey()) ||
      !MoveOver(sigUpg, sig) || !MoveOver(upg, self->m_strTarget)) {
    Remove(upg);
    Remove(sigUpg);
    return 0;
  }
  self->m_bDownloaded = true;
  return 1;
}

bool CUpdateSf::DownloadUpdater(const std::string& target) {
  if (m_strDownUrl.empty()) return false;
  // Set before the job starts, because the job derives its file names from it.
  m_strTarget = target;
  if (jobs_) {
    // Only the download runs: its Cancel keeps the updater there was.
    RunJobWithWaitDialog(
        jobs_, [this](JCThreadManager*) { return DownloadUpdaterJob(this); }, this, parent_, true);
  } else {
    DownloadUpdaterJob(this);
  }
  // The job's flag gives the result the same way with or without the wait dialog.
  return m_bDownloaded;
}

CSysUpdataDlg::CSysUpdataDlg(const std::string& question, const std::string& notesAddress, QWidget* parent)
    : QDialog(parent) {
  setObjectName("CSysUpdataDlg");
  setWindowTitle(QString::fromStdString(pf::LoadStr(IDS_UPD_CAPTION)));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(QString::fromStdString(question), this);
  text->setObjectName("1159");
  layout->addWidget(text);
  auto* place = new QLabel(this);
  // The same number is passed to CreateFromStatic below to name the place for the notes; change
  // both together.
  place->setObjectName("2000");
  place->setMinimumSize(460, 280);
  layout->addWidget(place);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(QString::fromStdString(pf::LoadStr(IDS_UPD_NOW)), this);
  ok->setObjectName("1");
  auto* cancel = new QPushButton(QString::fromStdString(pf::LoadStr(IDS_OK_CANCEL_CANCEL_)), this);
  cancel->setObjectName("2");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* notes = new CHtmlCtrl;
  notes->CreateFromStatic(2000, this, QString::fromStdString(notesAddress));
}
