#pragma once
// The program: its global service objects, the start-up sequence with the
// single-instance rule, and the teardown.
#include <QDialog>
#include <QStringList>
#include <memory>
#include <string>
#include <thread>

#include "competition_service.h"
#include "job_manager.h"

class CMainFrame;
class QtUiHandler;
class SingleInstance;

// The splash shown while the competition loads.
class CStartDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CStartDlg(QWidget* parent = nullptr);
};

// The about box.
class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

// Reads the system's font configuration on a thread of its own from its
// making; the font list Qt builds later then finds it read.
class FontConfigReader {
 public:
  FontConfigReader();
  ~FontConfigReader();
  FontConfigReader(const FontConfigReader&) = delete;
  FontConfigReader& operator=(const FontConfigReader&) = delete;
  // Returns once the configuration is read.
  void Wait();

 private:
  std::thread worker_;
};

class CPairvixApp {
 public:
  // The services are built before start-up and live until after the loop.
  explicit CPairvixApp(std::unique_ptr<CompetitionService> svc);
  ~CPairvixApp();

  // The start-up sequence; false ends the process before the main loop (a
  // second start that handed its file over, or a file that cannot be opened).
  bool InitInstance(const QStringList& args);
  int ExitInstance();
  // True when this process is the only instance and may go on.
  bool CheckSingleInstance(const QString& file);
  // The process exit code after InitInstance returned false.
  int FailureCode() const { return failureCode_; }

  CMainFrame* MainFrame() const { return frame_.get(); }
  CompetitionService& Service() { return *svc_; }
  JCThreadManager& Jobs() { return jobs_; }
  const std::string& HelpPath() const { return helpPath_; }
  // The font configuration read ahead; waited for before the first font.
  void SetFontConfigReader(FontConfigReader* fonts) { fonts_ = fonts; }

 private:
  std::unique_ptr<CompetitionService> svc_;
  JCThreadManager jobs_;
  std::shared_ptr<QtUiHandler> ui_;
  std::unique_ptr<SingleInstance> single_;
  std::unique_ptr<CMainFrame> frame_;
  std::string helpPath_;
  int failureCode_ = 0;
  FontConfigReader* fonts_ = nullptr;
};

// The running program's application object (null outside the program).
CPairvixApp* ThePairvixApp();

// The competition file named on a command line (the first argument that is
// not an option), as an absolute path; empty when none.
QString CommandLineFile(const QStringList& args);

// A pending updater copy ("Update.exe.upg") in `dir` replaces "Update.exe".
void SwapPendingUpdater(const std::string& dir);

// The whole program: what main() runs.
int PairvixMain(int argc, char** argv);
