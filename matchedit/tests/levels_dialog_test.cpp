// The level-difference dialog, driven offscreen through its widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

#include "../dialogs/LeveNamSet.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/qt_translations.h"
#include "platform/strings.h"
#include "test_support.h"

namespace {

const std::string kData = LEVELS_TEST_DATA;

QApplication& app() {
  // QApplication keeps references to argc and argv for its whole life, so they are static. The
  // object is created once, on the first call, and is never deleted, since a process may have only
  // one.
  static int argc = 1;
  static char arg0[] = "levels_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = [] {
    auto* made = new QApplication(argc, argv);
    pf::InstallQtTranslations(made);
    return made;
  }();
  return *a;
}

// Runs `drive` on the dialog once it is open (inside its modal loop).
void whenOpen(std::function<void(CLeveNamSet*)> drive) {
  // A zero timer fires only once an event loop runs, here the dialog's own modal loop. So whenOpen
  // must be called before SetLevelman, which then blocks until the callback closes the dialog. The
  // callback is copied into the timer because this function has returned by then; locals captured
  // by reference stay alive as the test is still waiting.
  QTimer::singleShot(0, [drive] {
    auto* dlg = qobject_cast<CLeveNamSet*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    drive(dlg);
  });
}

// The widgets are found by object name, so the constants in the dialog class must match the names
// it gives them.
QLineEdit* capEdit(CLeveNamSet* d) { return d->findChild<QLineEdit*>(CLeveNamSet::kMaxRzsEdit); }
QTableWidget* list(CLeveNamSet* d) { return d->findChild<QTableWidget*>(CLeveNamSet::kLevelList); }
// click() runs the connected handlers before it returns, so the caller can check the outcome on
// the next line.
void press(CLeveNamSet* d, const char* name) { d->findChild<QPushButton*>(name)->click(); }

// Opens an in-place edit of the value column and types into it, leaving the
// editor open, as a user who presses OK straight away would.
void typeValue(CLeveNamSet* d, int row, const QString& text) {
  QTableWidget* t = list(d);
  // Column 2 holds the value, the only column the tests edit; column 1 holds the title.
  t->setCurrentCell(row, 2);
  t->editItem(t->item(row, 2));
  // The item view creates its editor as a child of the viewport. Setting the text there does not
  // commit it to the cell, so the item keeps its old value until something closes the editor.
  auto* editor = t->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(text);
}

std::string readFile(const std::string& path) {
  std::string s;
  pf::ReadWholeFile(path, s);
  return s;
}

// A manager with the fixture table shipped in a fresh program folder and no
// user copy yet.
class LevelDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    prog = pf::test::MakeTempDir("prog");
    // Redirects the program folder, and so must come before the read path is worked out below.
    setenv("TAVRIX_PROGRAM_DIR", prog.c_str(), 1);
    shipped = pf::JoinPath(prog, "LevelNam.ini");
    ASSERT_TRUE(pf::WriteFileAtomic(shipped, readFile(kData + "/LevelNam.ini")));
    // A copy left by another test would be preferred over the table just written.
    std::remove(levels::LevelNamUserPath().c_str());
    m.MaxRzs = levels::LoadLevelFile(levels::LevelNamReadPath(), m.LevelHead, m.LevelTail);
  }
  void TearDown() override {
    unsetenv("TAVRIX_PROGRAM_DIR");
    std::remove(levels::LevelNamUserPath().c_str());
  }
  std::string prog, shipped;
  CMainDataSever m;
};

TEST_F(LevelDialog, ShowsTheLevelsAndTheCap) {
  // Widget contents are copied into locals because the dialog is gone once SetLevelman returns. If
  // the callback never ran, these would stay empty and the checks would fail.
  std::string cap;
  int rows = 0;
  QString header, title, value;
  whenOpen([&](CLeveNamSet* d) {
    cap = capEdit(d)->text().toStdString();
    QTableWidget* t = list(d);
    rows = t->rowCount();
    header = t->horizontalHeaderItem(1)->text();
    title = t->item(1, 1)->text();
    value = t->item(1, 2)->text();
    EXPECT_FALSE(t->item(1, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(t->item(1, 2)->flags() & Qt::ItemIsEditable);
    // Some button has to end the modal loop, otherwise SetLevelman would not return.
    press(d, CLeveNamSet::kCancelButton);
  });
  m.SetLevelman();
  EXPECT_EQ(cap, "5");
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(header.toStdString(), "段级位名");
  EXPECT_EQ(title.toStdString(), "2段");
  EXPECT_EQ(value.toStdString(), "27");
}

TEST_F(LevelDialog, OkStoresValuesInMemoryAndTheUserCopy) {
  std::string before = readFile(shipped);
  whenOpen([](CLeveNamSet* d) {
    capEdit(d)->setText("3");
    list(d)->item(0, 2)->setText("abc");  // not a number: 0
    typeValue(d, 1, "31");                // still being edited when OK is pressed
    press(d, CLeveNamSet::kOkButton);
  });
  m.SetLevelman();

  EXPECT_EQ(m.MaxRzs, 3);
  // abc was typed over the fixture's 26, so 0 shows that unreadable text is stored as zero rather
  // than leaving the old value.
  EXPECT_EQ(m.LevelHead->Mark, 0);
  EXPECT_EQ(m.LevelHead->next->Mark, 31);
  EXPECT_EQ(m.LevelHead->next->Title, "2段");

  const std::string user = levels::LevelNamUserPath();
  EXPECT_EQ(GetPrivateProfileString("Main", "MaxRzs", "", user), "3");
  // Sections are numbered from 1, so the second list row belongs to ID2.
  EXPECT_EQ(GetPrivateProfileString("ID2", "Mark", "", user), "31");
  EXPECT_EQ(GetPrivateProfileString("ID1", "Mark", "", user), "0");
  EXPECT_EQ(GetPrivateProfileString("ID2", "Title", "", user), "2段");
  EXPECT_EQ(readFile(shipped), before);  // the program folder is not written

  // The next start reads the user copy.
  CMainDataSever next;
  next.MaxRzs = levels::LoadLevelFile(levels::LevelNamReadPath(), next.LevelHead, next.LevelTail);
  EXPECT_EQ(next.MaxRzs, 3);
  EXPECT_EQ(next.LevelHead->next->Mark, 31);
}

TEST_F(LevelDialog, CancelChangesNothing) {
  // A first OK makes the user copy; Cancel afterwards must leave it byte-identical.
  whenOpen([](CLeveNamSet* d) { press(d, CLeveNamSet::kOkButton); });
  m.SetLevelman();
  const std::string user = levels::LevelNamUserPath();
  std::string before = readFile(user);
  // Guards the comparison below: if the first OK had written nothing, two empty strings would
  // match as well.
  ASSERT_FALSE(before.empty());

  whenOpen([](CLeveNamSet* d) {
    // Covers the three places an edit can sit: the cap field, a value already committed to its
    // cell, and one still in an open editor.
    capEdit(d)->setText("8");
    list(d)->item(2, 2)->setText("99");
    typeValue(d, 0, "-7");
    press(d, CLeveNamSet::kCancelButton);
  });
  m.SetLevelman();
  EXPECT_EQ(readFile(user), before);
  // 5, 26 and 0 are the values loaded from the fixture, so the edits reached neither memory nor
  // the file.
  EXPECT_EQ(m.MaxRzs, 5);
  EXPECT_EQ(m.LevelHead->Mark, 26);
  EXPECT_EQ(m.LevelTail->Mark, 0);
}

TEST_F(LevelDialog, CapOutsideZeroToHundredKeepsTheDialogOpen) {
  int stillOpen = 0;
  whenOpen([&](CLeveNamSet* d) {
    for (const char* bad : {"101", "-1", "x", ""}) {
      capEdit(d)->setText(bad);
      press(d, CLeveNamSet::kOkButton);
      // Adds 1 for each rejected text that leaves the dialog visible and without a result. Two
      // texts are out of range and two are not numbers, hence 4 in the end.
      stillOpen += d->isVisible() && d->result() == 0;
      EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(64206)) << bad;
    }
    capEdit(d)->setText("0");  // 0: no cap
    press(d, CLeveNamSet::kOkButton);
  });
  m.SetLevelman();
  EXPECT_EQ(stillOpen, 4);
  EXPECT_EQ(m.MaxRzs, 0);
  EXPECT_EQ(GetPrivateProfileString("Main", "MaxRzs", "", levels::LevelNamUserPath()), "0");
}

TEST_F(LevelDialog, EnterInTheCapFieldIsOk) {
  whenOpen([](CLeveNamSet* d) {
    capEdit(d)->setText("6");
    // The key goes to the edit field and not to a button. sendEvent delivers it at once, and the
    // dialog must close from it for SetLevelman to return.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(capEdit(d), &enter);
  });
  m.SetLevelman();
  EXPECT_EQ(m.MaxRzs, 6);
}

TEST_F(LevelDialog, FailedWriteIsReported) {
  // A folder where the user copy belongs: the file cannot be written.
  const std::string user = levels::LevelNamUserPath();
  // Creates a directory at the very path of the file; it is removed again before the checks.
  ASSERT_TRUE(pf::MakeDirs(user));
  whenOpen([](CLeveNamSet* d) {
    capEdit(d)->setText("4");
    press(d, CLeveNamSet::kOkButton);
  });
  m.SetLevelman();
  ::rmdir(user.c_str());
  auto shown = pf::test::Ui()->Messages();
  ASSERT_EQ(shown.size(), 1u);
  // The message has a placeholder that is filled in at run time, so only the part before the
  // percent sign is compared. rfind with position 0 tests whether the shown text starts with it.
  std::string prefix = pf::LoadStr(64207).substr(0, pf::LoadStr(64207).find('%'));
  EXPECT_EQ(shown[0].text.rfind(prefix, 0), 0u) << shown[0].text;
  EXPECT_EQ(m.MaxRzs, 4);  // the session keeps the edit
  EXPECT_EQ(readFile(shipped), readFile(kData + "/LevelNam.ini"));
}

}  // namespace
