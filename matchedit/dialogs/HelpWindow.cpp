/*
 * Shows help pages in one reusable browser window and gives F1 a meaning throughout the
 * application. An application-wide event filter passes F1 to HelpKey, which clicks a help button
 * in the active window or falls back to the program help hook. ShowTopic turns a help file's path
 * and a context number into a page path, and hands it to CHelpWindow::Show if the page exists. The
 * window is held by a guarded pointer, which becomes null once the window has closed and deleted
 * itself.
 */
#include "matchedit/HelpWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>
#include <vector>

#include "matchedit/EditHooks.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace fs = std::filesystem;

namespace {

enum : int { IDS_HELP_CAPTION = 69634, IDS_HELP_MISSING = 69635, IDS_HELP_BUTTONS = 69636 };

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The object names of the 帮助 buttons across the libraries.
constexpr const char* kHelpButtons[] = {"1129", "helpButton", "button1129", "ctl1129"};

class HelpKeyFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1) return false;
    auto* w = qobject_cast<QWidget*>(o);
    // Qt delivers a key to the native window object first, which is not a QWidget; letting that
    // pass means F1 is handled at the widget delivery instead.
    if (!w) return false;
    help::HelpKey(w->window());
    return true;
  }
};

// The pointer clears itself when the window is destroyed, so callers must test it before use.
QPointer<CHelpWindow>& Window() {
  static QPointer<CHelpWindow> w;
  return w;
}

}  // namespace

namespace help {

// For "/app/x.chm" this gives "/app/help", or "/app/help/tc" when the language is Traditional.
std::string TopicFolder(const std::string& helpFile) {
  const fs::path dir = fs::path(helpFile).parent_path() / "help";
  return (pf::GetLanguage() == pf::Lang::Traditional ? dir / "tc" : dir).string();
}

// Context 12 gives "12.htm" in the folder; context 0 gives the contents page, "index.htm".
std::string TopicFile(const std::string& folder, unsigned long context) {
  return pf::JoinPath(folder, context ? pf::Format("%lu.htm", context) : std::string("index.htm"));
}

bool ShowTopic(const std::string& helpFile, unsigned long context) {
  const std::string folder = TopicFolder(helpFile);
  const std::string file = TopicFile(folder, context);
  if (!pf::FileExists(file)) {
    ui::MessageBox(pf::Format(pf::LoadStr(IDS_HELP_MISSING).c_str(), file.c_str()), pf::LoadStr(IDS_HELP_CAPTION),
                   MB_ICONWARNING);
    return false;
  }
  CHelpWindow::Show(folder, file);
  return true;
}

void OpenProgramHelp(unsigned long context) {
  if (EditHooks().openHelp) EditHooks().openHelp(pf::JoinPath(GetProgramDir(), "kvexpr.chm"), context);
}

// True only when a button was clicked; opening the program help still returns false. A help window
// skips the button search.
bool HelpKey(QWidget* window) {
  if (window && !qobject_cast<CHelpWindow*>(window)) {
    for (const char* name : kHelpButtons)
      for (QPushButton* b : window->findChildren<QPushButton*>(name))
        if (b->isVisible() && b->isEnabled()) {
          b->click();
          // Stops at the first usable button, so one key press opens one topic even if several
          // names match.
          return true;
        }
  }
  OpenProgramHelp(0);
  return false;
}

void InstallHelpKey() {
  static HelpKeyFilter* filter = nullptr;
  // A call before the application object exists leaves the filter unset, so a later call can still
  // install it; after that, calls do nothing.
  if (filter || !qApp) return;
  filter = new HelpKeyFilter(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace help

CHelpWindow* CHelpWindow::Current() { return Window(); }

CHelpWindow* CHelpWindow::Show(const std::string& folder, const std::string& file) {
  // A window of its own stays usable beside a modal dialog only as that
  // dialog's child; it follows the dialog that asks.
  QWidget* owner = QApplication::activeModalWidget();
  QPointer<CHelpWindow>& w = Window();
  if (w && w->parentWidget() != owner) {
    // Qt hides a widget when its parent changes, so the show() below is needed for an open window
    // too.
    w->setParent(owner, Qt::Window);
  }
  if (!w) w = new CHelpWindow(owner);
  w->Open(folder, file);
  w->show();
  w->raise();
  w->activateWindow();
  return w;
}

CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("CHelpWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Q(pf::LoadStr(IDS_HELP_CAPTION)));
  resize(760, 600);
  auto* top = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  std::vector<std::string> texts;
  SplitString(texts, pf::LoadStr(IDS_HELP_BUTTONS), ';');
  // A caption missing from the resource string gives an empty button text instead of a read past
  // the end.
  auto text = [&](size_t i) { return i < texts.size() ? Q(texts[i]) : QString(); };
  auto* back = new QPushButton(text(0), this);
  back->setObjectName("helpBack");
  auto* home = new QPushButton(text(1), this);
  home->setObjectName("helpContents");
  row->addWidget(back);
  row->addWidget(home);
  row->addStretch();
  top->addLayout(row);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName("helpBrowser");
  browser_->setOpenExternalLinks(true);
  top->addWidget(browser_);
  back->setEnabled(false);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  // Reads folder_ at the click, so the button leads to the contents of the folder opened last.
  connect(home, &QPushButton::clicked, this, [this] { Open(folder_, help::TopicFile(folder_, 0)); });
}

void CHelpWindow::Open(const std::string& folder, const std::string& file) {
  folder_ = folder;
  browser_->setSearchPaths({Q(folder)});
  browser_->setSource(QUrl::fromLocalFile(Q(file)));
}

std::string CHelpWindow::ShownFile() const { return browser_->source().toLocalFile().toStdString(); }
