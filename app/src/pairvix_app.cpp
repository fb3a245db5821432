#include "pairvix_app.h"

#include "edit_actions.h"
#include "library_engines.h"
#include "matchedit/HelpWindow.h"
#include "pairboard/BoardImages.h"
#include "online_actions.h"
#include "online_update.h"
#include "publish_hooks.h"
#include "report_actions.h"
#include "roster_dialogs.h"

#include <fontconfig/fontconfig.h>
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app_strings.h"
#include "commands.h"
#include "datastore/Connection.h"
#include "main_frame.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/qt_translations.h"
#include "platform/report/report.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "qt_ui.h"
#include "single_instance.h"

namespace fs = std::filesystem;

namespace {
QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }

const char* kAppFont = "WenQuanYi Micro Hei";

long long nowNs(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Milliseconds since the process started: from the launcher's time stamp
// when it gave one (TAVRIX_STARTUP_T0, CLOCK_REALTIME ns), else from the
// kernel's start time of the process (10 ms resolution).
double msSinceProcessStart() {
  if (const char* t0 = std::getenv("TAVRIX_STARTUP_T0"); t0 && *t0)
    return (nowNs(CLOCK_REALTIME) - std::atoll(t0)) / 1e6;
  std::string stat;
  if (!pf::ReadWholeFile("/proc/self/stat", stat)) return -1;
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  // Field 22 is the start time; the text after ')' begins at field 3.
  unsigned long long start = 0;
  int field = 2;
  for (const char* q = stat.c_str() + close + 1; *q; ++q) {
    if (*q == ' ') {
      ++field;
      if (field == 22) {
        start = std::strtoull(q + 1, nullptr, 10);
        break;
      }
    }
  }
  const double startNs = start * (1e9 / sysconf(_SC_CLK_TCK));
  return (nowNs(CLOCK_BOOTTIME) - startNs) / 1e6;
}

// Runs `then` once, as soon as the window of `w` is on screen (and so drawn).
void WhenOnScreen(QWidget* w, std::function<void()> then) {
  auto* poll = new QTimer(w);
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, w, [w, poll, then = std::move(then)] {
    QWindow* h = w->windowHandle();
    if (!h || !h->isExposed()) return;
    poll->stop();
    poll->deleteLater();
    then();
  });
  poll->start();
}

// For the start-up measurement and the rendered-window check: once the main
// window is on screen, write the time it took, the font and a picture of the
// window, then end the program.
void startupProbe(CMainFrame* frame) {
  const char* probe = std::getenv("TAVRIX_STARTUP_PROBE");
  if (!probe || !*probe) return;
  const std::string path = probe;
  // "Shown" is when the window system has the frame on screen; the picture
  // is taken a moment later, once it has been painted.
  WhenOnScreen(frame, [frame, path] {
    const double ms = msSinceProcessStart();
    QTimer::singleShot(300, frame, [frame, path, ms] {
      QImage shot = frame->grab().toImage();
      if (QScreen* s = frame->screen(); s && QGuiApplication::platformName() == "xcb")
        shot = s->grabWindow(0).toImage();
      shot.save(QString::fromStdString(path + ".png"));
      // Every visible text of the frame must be drawable in the application font.
      QStringList texts{frame->windowTitle()};
      for (int i = 0; i < 3; ++i) texts << frame->StatusCounter(i);
      const QRawFont raw = QRawFont::fromFont(QApplication::font());
      int missing = 0;
      for (const QString& t : texts)
        for (QChar c : t)
          if (!c.isSpace() && !raw.supportsCharacter(c)) ++missing;
      std::string out =
          pf::Format("startup_ms %.1f\nfont %s\nmissing_glyphs %d\ntitle %s\nplatform %s\n", ms,
                     QFontInfo(QApplication::font()).family().toStdString().c_str(), missing,
                     frame->windowTitle().toStdString().c_str(),
                     QGuiApplication::platformName().toStdString().c_str());
      // With TAVRIX_STARTUP_PRINT set, the roll-call sheet of the open group
      // is printed as its menu command prints it, into a PDF file in place of
      // a printer; the probe names the file the sheet went to.
      if (const char* print = std::getenv("TAVRIX_STARTUP_PRINT"); print && *print) {
        std::string printed;
        rpt::PrintHooks hooks = rpt::GetPrintHooks();
        auto toFile = [&printed](rpt::Report& r) {
          if (!r.ExportDirect(rpt::kExportPdf, "roll-call") || r.LastExportFiles().empty()) return false;
          printed = r.LastExportFiles().front();
          return true;
        };
        hooks.preview = toFile;
        hooks.print = [toFile](rpt::Report& r, bool) { return toFile(r); };
        const rpt::PrintHooks old = rpt::SetPrintHooks(hooks);
        CommandContext c = FrameCommandContext(frame, frame);
        RunCommandAction(ID_REPORT_ROLLCALL, c);
        rpt::SetPrintHooks(old);
        out += "printed " + printed + "\n";
      }
      pf::WriteFileAtomic(path, out);
      QApplication::exit(0);
    });
  });
}
}  // namespace

CStartDlg::CStartDlg(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("CStartDlg");
  auto* layout = new QHBoxLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  layout->addWidget(icon);
  auto* text = new QLabel(S(IDS_SPLASH_LOADING), this);
  text->setObjectName("splashText");
  layout->addWidget(text);
  setFixedSize(sizeHint().expandedTo(QSize(260, 70)));
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("CAboutDlg");
  setWindowTitle(S(IDS_ABOUT_CAPTION));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  row->addWidget(icon);
  row->addWidget(new QLabel(S(IDS_ABOUT_TEXT), this), 1);
  layout->addLayout(row);
  auto* ok = new QPushButton(S(IDS_OK), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

QString CommandLineFile(const QStringList& args) {
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a.isEmpty() || a.startsWith('-')) continue;
    return QFileInfo(a).absoluteFilePath();
  }
  return {};
}

void SwapPendingUpdater(const std::string& dir) {
  const fs::path exe = fs::path(dir) / "Update.exe";
  const fs::path upg = fs::path(dir) / "Update.exe.upg";
  std::error_code ec;
  if (!fs::exists(upg, ec)) return;
  // Failures leave things as they are; the next start tries again.
  fs::remove(exe, ec);
  fs::rename(upg, exe, ec);
}

namespace {
CPairvixApp* g_app = nullptr;
}

CPairvixApp* ThePairvixApp() { return g_app; }

CPairvixApp::CPairvixApp(std::unique_ptr<CompetitionService> svc) : svc_(std::move(svc)) {
  if (!g_app) g_app = this;
}

CPairvixApp::~CPairvixApp() {
  if (g_app == this) g_app = nullptr;
  frame_.reset();
  single_.reset();
  if (ui_) RemoveQtUiHooks();
}

bool CPairvixApp::CheckSingleInstance(const QString& file) {
  single_ = std::make_unique<SingleInstance>(S(IDS_APP_TITLE));
  switch (single_->Acquire(file)) {
    case SingleInstance::Result::Primary: return true;
    case SingleInstance::Result::HandedOver: return false;
    case SingleInstance::Result::Failed:
      ui::MessageBox(pf::LoadStr(IDS_MULTI_INSTANCE), pf::LoadStr(IDS_APP_TITLE), MB_OK | MB_ICONERROR);
      failureCode_ = 1;
      return false;
  }
  return false;
}

FontConfigReader::FontConfigReader() : worker_([] { FcInit(); }) {}

FontConfigReader::~FontConfigReader() { Wait(); }

void FontConfigReader::Wait() {
  if (worker_.joinable()) worker_.join();
}

bool CPairvixApp::InitInstance(const QStringList& args) {
  const QString file = CommandLineFile(args);
  if (!CheckSingleInstance(file)) return false;
  // The file's check runs while the window is being prepared.
  if (!file.isEmpty()) svc_->CheckAhead(file.toStdString());
  ui_ = std::make_shared<QtUiHandler>();
  InstallQtUiHooks(ui_);
  help::InstallHelpKey();
  if (fonts_) fonts_->Wait();
  if (QFontDatabase::families().contains(kAppFont, Qt::CaseInsensitive)) {
    QFont f(kAppFont);
    f.setPointSize(QApplication::font().pointSize() > 0 ? QApplication::font().pointSize() : 10);
    QApplication::setFont(f);
  }

  helpPath_ = pf::JoinPath(GetProgramDir(), "kvexpr.chm");
  svc_->WireGlobals();
  svc_->InitSettings();
  SwapPendingUpdater(GetDocumentsDir());

  CStartDlg splash;
  splash.show();
  QApplication::processEvents();

  if (!file.isEmpty()) {
    if (!svc_->OpenCandidate(file.toStdString(), true)) {
      failureCode_ = 1;
      return false;
    }
    svc_->AdoptCandidate();
  }
  svc_->LoadCompetition();

  frame_ = std::make_unique<CMainFrame>(*svc_, jobs_);
  ui_->SetProgressBar(frame_->ProgressBar());
  QObject::connect(frame_.get(), &CMainFrame::closeConfirmed, [this] {
    if (single_) single_->Release();
  });
  // The whole available screen also where no window manager maximises.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    frame_->setGeometry(screen->availableGeometry());
  splash.close();
  frame_->showMaximized();

  CMainFrame* frame = frame_.get();
  // After a match was created the frame offers to publish it.
  frame->SetPublishCommand([frame] {
    CommandContext c = FrameCommandContext(frame, frame);
    RunCommandAction(ID_PUBLISH, c);
  });
  single_->SetReceivers(
      [frame] {
        if (frame->isMinimized()) frame->showMaximized();
        frame->raise();
        frame->activateWindow();
        if (QWidget* modal = QApplication::activeModalWidget()) {
          modal->raise();
          modal->activateWindow();
        }
      },
      [frame](const QString& path) {
        // Out of the socket's handler before any question or wait dialog.
        QTimer::singleShot(0, frame, [frame, path] { frame->OnCopyData(1, path); });
      });
  startupProbe(frame);
  // Reference data and the silent update check in the background; the check
  // speaks only when a newer version is offered. They start once the window
  // is on screen: they open the network library, which would otherwise
  // compete with the window's first drawing.
  CMainDataSever* dm = svc_->DataManager();
  WhenOnScreen(frame, [this, frame, dm] {
    StartReferenceRefresh(dm);
    StartSilentUpdateCheck(&jobs_, frame);
  });
  return true;
}

int CPairvixApp::ExitInstance() {
  JoinReferenceRefresh();
  JoinSilentUpdateCheck();
  return 0;
}

int PairvixMain(int argc, char** argv) {
  SetUpSqliteForTheProgram();
  // The font configuration (the system's font lists and their caches) is
  // read on a thread of its own while the rest starts up.
  FontConfigReader fonts;
  pf::PrepareQtLocale();
  QApplication qapp(argc, argv);
  QApplication::setApplicationName("pairvix");
  // The round view's pictures are decoded meanwhile on a thread of their own.
  pb::BoardImagePreload boardImages(pb::BoardImageDir());
  // Before the first window: standard buttons take their texts when made.
  pf::InstallQtTranslations(&qapp);
  RegisterMainProgramViews();
  RegisterDataEditingActions();
  RegisterReportActions();
  RegisterPublishHooks();
  RegisterOnlineActions();
  SetMatchEngines(CreateLibraryEngines());
  RegisterStandardSchedulePage();
  CPairvixApp app(CreateLibraryService());
  app.SetFontConfigReader(&fonts);
  if (!app.InitInstance(QApplication::arguments())) return app.FailureCode();
  QApplication::exec();
  return app.ExitInstance();
}
