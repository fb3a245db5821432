// The results-entry dialog offscreen: hot keys and their captions, card keys,
// the speech controls and settings, entry blocked while reading, and a round
// entered into a real competition file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QShortcut>
#include <QSlider>
#include <QTableView>
#include <chrono>
#include <thread>

#include "datastore/DateBise.h"
#include "eventsetup/ResultsInput.h"
#include "help_captions.h"
#include "matchedit/fixture.h"
#include "platform/profile.h"
#include "platform/speech.h"
#include "platform/ui.h"
#include "platform/vkeys.h"
#include "webpublish/endpoints.h"
#include "results_support.h"
#include "test_support.h"

using restest::Entrants;

namespace {

// Every dialog of these tests speaks into a recording sink, unless a test
// makes speech unavailable.
class ResultsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda holds its own copy of the shared log, so the log lives as long as either the
    // fixture or a speech object still uses it. The call returns the factory that was set before,
    // kept for TearDown.
    old_ = pf::SetSpeechFactory([log = log_] { return std::make_unique<pf::RecordingSpeech>(log); });
  }
  // Puts back the factory from before SetUp, which also undoes one that a test body installed over
  // the recording sink.
  void TearDown() override { pf::SetSpeechFactory(old_); }

  // Controls are found by object name, which here is the numeric control id as text. An id that no
  // button carries gives null, and the tests use the result unchecked, so a wrong id crashes the
  // test instead of failing it.
  static QAbstractButton* Button(QWidget& w, const char* id) {
    return w.findChild<QAbstractButton*>(id);
  }
  // Makes a cell of the grid current, because the result buttons and hot keys act on the focused
  // row. Card tables also need the column, since it decides which side receives the level.
  static void Focus(QWidget& w, int row, int column = 0) {
    auto* grid = w.findChild<QTableView*>("1040");
    grid->setCurrentIndex(grid->model()->index(row, column));
  }

  std::shared_ptr<pf::SpeechLog> log_ = std::make_shared<pf::SpeechLog>();
  pf::SpeechFactory old_;
};

TEST_F(ResultsDialog, HotKeyCaptionsFollowTheStoredKeys) {
  Entrants e;
  e.Add(1, "甲", 1, 0);
  e.Add(2, "乙", 1, 1);
  fGroup g;
  g.ToopType = 1;
  g.BpType = 5;  // a team match on a movement table is entered like individuals
  ResultsInputHotKey keys;
  // The modifier bits are combined by OR. The caption below still names Ctrl before Shift, so its
  // order does not follow the bit values.
  keys.iSuccess_Modi = 1 | 2;  // Shift and Ctrl
  CResultsInput dlg("成绩录入", e.head, nullptr, &g, 0, 3, &keys, nullptr, nullptr);
  EXPECT_EQ(Button(dlg, "3047")->text(), "胜(Ctrl+Shift+F3)");
  EXPECT_EQ(Button(dlg, "3048")->text(), "负(F4)");
  EXPECT_EQ(Button(dlg, "3083")->text(), "-+主场弃(F7)");
  EXPECT_EQ(Button(dlg, "3084")->text(), "+-客场弃(F8)");
  // The round number 3 passed to the constructor is joined to the caption given as the first
  // argument.
  EXPECT_EQ(dlg.windowTitle(), "成绩录入-第3轮");
  // The shortcut fires the win on the focused row.
  bool found = false;
  // The shortcut is looked up by its key sequence and its signal emitted directly, so the test
  // needs neither a shown, active window nor a real key event.
  for (QShortcut* s : dlg.findChildren<QShortcut*>())
    if (s->key() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F3)) {
      found = true;
      emit s->activated();
    }
  ASSERT_TRUE(found);
  // No row was focused by the test, so this also shows that a newly built dialog starts on the
  // first row. Code 1 is a win of the first side.
  EXPECT_EQ(dlg.Rows().Rows()[0].code, 1);
}

// "如何开启裁判端录分?" opens the platform's page in the browser; a browser
// that cannot open it leaves a message naming the page.
TEST_F(ResultsDialog, TheRefereeHelpLinkOpensThePlatformsPage) {
  Entrants e;
  e.Add(1, "甲", 1, 0);
  e.Add(2, "乙", 1, 1);
  fGroup g;
  ResultsInputHotKey keys;
  CResultsInput dlg("成绩录入", e.head, nullptr, &g, 0, 1, &keys, nullptr, nullptr);
  const std::string page = wp::PlatformSiteBase() + "/Tpl/Help/help.php#id=id_63";
  // Runs the same click twice, once with an opener that reports success and once with one that
  // reports failure.
  for (bool opens : {true, false}) {
    std::vector<std::string> opened;
    ui::ShellOpener was = ui::SetShellOpener([&](const std::string& target) {
      opened.push_back(target);
      return opens;
    });
    pf::test::Ui()->Clear();
    ASSERT_TRUE(Button(dlg, "1342")->isEnabled());
    Button(dlg, "1342")->click();
    // Restored straight after the click and before the checks, so the early continue below cannot
    // leave the opener behind.
    ui::SetShellOpener(was);
    // With no platform address there is no page to open: the click must open nothing and show one
    // message, whatever the opener would have answered.
    if (wp::PlatformSiteBase().empty()) {
      EXPECT_TRUE(opened.empty());
      EXPECT_EQ(pf::test::Ui()->Count(), 1u);
      continue;
    }
    EXPECT_EQ(opened, std::vector<std::string>{page});
    // A page that opened needs no message; a refused one gives exactly one, and it must contain
    // the full address so the user can open it by hand.
    EXPECT_EQ(pf::test::Ui()->Count(), opens ? 0u : 1u);
    if (!opens) {
      EXPECT_NE(pf::test::Ui()->LastText().find(page), std::string::npos);
    }
  }
}

// Hiding the buttons is not enough, because hot keys reach the handler without them. The handler
// itself has to refuse the results that a knockout does not offer.
TEST_F(ResultsDialog, KnockoutIgnoresDrawAndForfeitKeys) {
  Entrants e;
  e.Add(1, "甲", 1, 0);
  e.Add(2, "乙", 1, 1);
  fGroup g;
  g.BpType = 4;
  ResultsInputHotKey keys;
  CResultsInput dlg("成绩录入", e.head, nullptr, &g, 0, 1, &keys, nullptr, nullptr);
  for (const char* id : {"3049", "3082", "3083", "3084"}) EXPECT_TRUE(Button(dlg, id)->isHidden());
  // Hot key ids count up from 12257, the win. 12259 to 12262 are therefore the draw, the double
  // forfeit and the two single forfeits, which a knockout refuses.
  for (int id = 12259; id <= 12262; ++id) dlg.OnHotKey(id);
  EXPECT_EQ(dlg.Rows().Rows()[0].code, 0);
  // 12258 is the loss, stored as code 2. That it is taken shows the earlier keys were refused for
  // what they mean and not because the handler ignores all keys.
  dlg.OnHotKey(12258);
  EXPECT_EQ(dlg.Rows().Rows()[0].code, 2);
}

TEST_F(ResultsDialog, CardKeysGiveLevels) {
  Entrants e;
  e.Add(1, "甲队", 1, 0)->iType = 1;
  e.Add(2, "乙队", 1, 1)->iType = 1;
  fGroup g;
  // This group type, with both entrants marked as teams, makes the grid take a level for each side
  // instead of one result for the row.
  g.ToopType = 2;
  CMainDataSever dm;
  restest::SmallCardTable(dm);
  CResultsInput dlg("成绩录入", e.head, nullptr, &g, 0, 1, nullptr, &dm, nullptr);
  // The win button gives way to the card control 1443, so only one of the two ways of entering is
  // on show.
  EXPECT_TRUE(Button(dlg, "3047")->isHidden());
  EXPECT_FALSE(Button(dlg, "1443")->isHidden());
  // Returns false when no shortcut has this key, so a key that was never bound fails at the
  // assertion and is not mistaken for a wrong level.
  auto press = [&dlg](const QKeySequence& k) {
    for (QShortcut* s : dlg.findChildren<QShortcut*>())
      if (s->key() == k) {
        emit s->activated();
        return true;
      }
    return false;
  };
  // The first key must land in the first side's level column. The second key is pressed without
  // focusing again, which tests that the dialog moves on by itself.
  Focus(dlg, 0, dlg.Rows().LevelColumn(0));
  ASSERT_TRUE(press(QKeySequence(Qt::Key_1)));
  EXPECT_EQ(dlg.Rows().CellText(0, dlg.Rows().LevelColumn(0)), "10");
  // The focus moved to the second side's level.
  ASSERT_TRUE(press(QKeySequence(Qt::Key_G)));
  EXPECT_EQ(dlg.Rows().CellText(0, dlg.Rows().LevelColumn(1)), "A+");
}

TEST_F(ResultsDialog, WithoutSpeechItsControlsAreHidden) {
  // An empty pointer from the factory is how missing speech is reported. It has to be installed
  // before the dialog is built.
  pf::SetSpeechFactory([] { return std::unique_ptr<pf::Speech>(); });
  Entrants e;
  e.Add(1, "甲", 1, 0);
  fGroup g;
  CResultsInput dlg("成绩录入", e.head, nullptr, &g, 0, 1, nullptr, nullptr, nullptr);
  EXPECT_FALSE(dlg.SpeechAvailable());
  // Looked up as plain widgets because some of these ids are sliders, for which Button() would
  // return null.
  for (const char* id : {"3101", "3102", "3103", "3105", "3106", "3115"})
    EXPECT_TRUE(dlg.findChild<QWidget*>(id)->isHidden()) << id;
  // 1251 is the button for the referees' results and no speech control, so it is checked apart
  // from the list.
  EXPECT_TRUE(dlg.findChild<QWidget*>("1251")->isHidden());
}

TEST_F(ResultsDialog, SpeechSettingsAreReadAtStartAndWrittenOnClose) {
  const std::string ini = CMainDataSever::SettingsFile();
  // The settings are written before the dialog exists, since it reads them while it is being
  // built.
  WritePrivateProfileString("Speech", "Rate", "4", ini);
  WritePrivateProfileString("Speech", "SwapTime", "12", ini);
  WritePrivateProfileString("Speech", "Token", "voiceb", ini);
  Entrants e;
  e.Add(1, "甲", 1, 0);
  fGroup g;
  {
    CResultsInput dlg("成绩录入", e.head, nullptr, &g, 0, 1, nullptr, nullptr, nullptr);
    EXPECT_FALSE(dlg.findChild<QWidget*>("3101")->isHidden());
    auto* rate = dlg.findChild<QSlider*>("3102");
    auto* pause = dlg.findChild<QSlider*>("3103");
    EXPECT_EQ(rate->value(), 4);
    EXPECT_EQ(pause->value(), 12);
    // The stored token "voiceb" selects the voice that the sink records as "VoiceB". The last
    // check of this test expects the token to be written back in its stored spelling.
    EXPECT_EQ(log_->voice, "VoiceB");
    // Moving the slider must reach the voice at once, while the dialog is still open.
    rate->setValue(-3);
    EXPECT_EQ(log_->rate.load(), -3);
    pause->setValue(60);
    // Button 2 is the cancel button. The speech settings are kept even so, because they are
    // separate from the results being dropped.
    Button(dlg, "2")->click();
  }
  EXPECT_EQ(GetPrivateProfileString("Speech", "Rate", "", ini), "-3");
  EXPECT_EQ(GetPrivateProfileString("Speech", "SwapTime", "", ini), "60");
  EXPECT_EQ(GetPrivateProfileString("Speech", "Token", "", ini), "voiceb");
}

TEST_F(ResultsDialog, NoEntryWhileReading) {
  // The long pause keeps the second row from being read before the test stops the reading, so the
  // log at the end holds a single sentence.
  WritePrivateProfileString("Speech", "SwapTime", "60", CMainDataSever::SettingsFile());
  Entrants e;
  e.Add(1, "甲", 1, 0);
  e.Add(2, "乙", 1, 1);
  e.Add(3, "丙", 2, 0);
  fGroup g;
  CResultsInput dlg("成绩录入", e.head, nullptr, &g, 0, 1, nullptr, nullptr, nullptr);
  Button(dlg, "3101")->click();
  ASSERT_TRUE(dlg.Speaking());
  EXPECT_EQ(Button(dlg, "3101")->text(), "停止语音校对");
  EXPECT_FALSE(Button(dlg, "1")->isEnabled());
  // Both handlers are called directly, past any disabled control, so they must check for
  // themselves that a reading is running.
  dlg.OnScoreRadio1();
  dlg.OnHotKey(12257);
  EXPECT_EQ(dlg.Rows().Rows()[0].code, 0);
  // The same button starts and stops the reading. Stopping gives back its caption and enables OK
  // again.
  Button(dlg, "3101")->click();
  EXPECT_FALSE(dlg.Speaking());
  EXPECT_EQ(Button(dlg, "3101")->text(), "开始语音校对");
  EXPECT_TRUE(Button(dlg, "1")->isEnabled());
  EXPECT_EQ(log_->Texts(), (std::vector<std::string>{"1台甲,对阵乙,"}));
}

TEST_F(ResultsDialog, ARoundEnteredInACompetitionFileIsSaved) {
  const std::string path = pf::test::MakeTempDir("entry") + "/entry.kvex";
  CDateBise db;
  me::fixture::Spec spec;
  spec.group.doneBout = 1;
  spec.perGroup = [](CDateBise& d, int, int gid) {
    // Six players in one round give three tables. Returning false makes BuildCompetition fail, so
    // a broken fixture stops the test at the assertion below.
    if (me::fixture::AddEntrants(d, gid, {.players = 6, .rounds = 1}).empty()) return false;
    // The round is paired but has no results yet.
    return d.ExecuteSql("UPDATE Rival SET result=0, score=0") != 0;
  };
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  CMainDataSever m;
  m.SetDateBise(&db);
  fGroup* group = m.pSysParameter ? m.pSysParameter->pCurGroup : nullptr;
  ASSERT_NE(group, nullptr);
  m.SetPlayReseat(group->id, 1);
  // The current group is fetched again, so the test does not go on with an old pointer if the call
  // above replaced the group.
  group = m.pSysParameter->pCurGroup;
  // Unusual points on purpose: a win is worth 2 by default, so a stored 3 and 0.5 can only come
  // from this group's settings.
  group->victory = 3;
  group->fail_h = 0.5f;
  int last = -1;
  player *first = nullptr, *second = nullptr;
  {
    CResultsInput dlg("成绩录入", m.PlayerHead, m.TroopHead, group, 0, 1, &m.HotKey, &m, nullptr);
    const auto& rows = dlg.Rows().Rows();
    ASSERT_EQ(rows.size(), 3u);
    // The result goes to the last table and not the first, so a dialog that ignored the focused
    // row would be noticed.
    last = int(rows.size()) - 1;
    first = rows[last].pFirst;
    second = rows[last].pSecond;
    ASSERT_TRUE(first && second);
    Focus(dlg, last);
    Button(dlg, "3047")->click();
    Button(dlg, "1")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  // The file is queried only after this save, because OK by itself need not have written the round
  // records to it.
  ASSERT_EQ(m.SaveAllPlay(2), 1);
  // The column name is joined into the text because SQL cannot bind names; the player id is bound.
  // The fallback -1 differs from every value expected below, so a missing record cannot pass.
  auto value = [&db](const char* col, player* p) {
    DbValue v;
    db.QueryValue(std::string("SELECT ") + col + " FROM Rival WHERE playid=? AND Bout=1", {p->id}, v);
    return v.AsDouble(-1);
  };
  EXPECT_EQ(value("result", first), 1);
  EXPECT_EQ(value("result", second), 2);
  EXPECT_FLOAT_EQ(value("score", first), 3.0f);
  EXPECT_FLOAT_EQ(value("score", second), 0.5f);
  EXPECT_EQ(value("rival", first), 0);
  // The other tables stay without a result.
  DbValue open;
  db.QueryValue("SELECT count(*) FROM Rival WHERE Bout=1 AND result=0", {}, open);
  // Three tables hold six records; one table was entered, which leaves 6 - 2 = 4 open.
  EXPECT_EQ(open.AsInt64(-1), 4);
}

}  // namespace

namespace {

// The stored key codes and what Qt binds for them.
TEST(ResultsHotKeyTable, StoredKeysBecomeQtShortcuts) {
  struct Case {
    // The modifiers are bits: 1 is Shift, 2 is Ctrl and 4 is Alt. The key is a Windows virtual-key
    // code, so the numeric pad's 1 needs Qt's keypad modifier to differ from the 1 of the top row.
    int vk, modifiers;
    QKeySequence expected;
  } cases[] = {
      {114, 0, QKeySequence(Qt::Key_F3)},
      {119, 4, QKeySequence(Qt::ALT | Qt::Key_F8)},
      {'0', 0, QKeySequence(Qt::Key_0)},
      {'G', 1, QKeySequence(Qt::SHIFT | Qt::Key_G)},
      {0x61, 0, QKeySequence(Qt::KeypadModifier | Qt::Key_1)},
      {0xBA, 2, QKeySequence(Qt::CTRL | Qt::Key_Semicolon)},
      {0x2E, 0, QKeySequence(Qt::Key_Delete)},
      {0xFF, 0, QKeySequence()},  // no such key: nothing is bound
  };
  for (const Case& c : cases) EXPECT_EQ(pf::HotKeySequence(c.vk, c.modifiers), c.expected) << c.vk;
}

}  // namespace

namespace {

// A voice that starts but cannot be heard, as on a machine without sound.
class MuteSpeech : public pf::Speech {
 public:
  std::vector<std::string> Voices() override { return {"mute"}; }
  bool SelectVoice(const std::string&) override { return true; }
  std::string CurrentVoice() override { return "mute"; }
  void SetRate(int) override {}
  // The failure shows only here, when a sentence is to be spoken; the voice can be listed and
  // selected like any other.
  bool SpeakAsync(const std::string&) override { return false; }
  // Reports done at once, so a caller that waits for the end of a sentence is not held up.
  bool IsDone() override { return true; }
  void Purge() override {}
};

}  // namespace

// The read-back says when the voice cannot be played, instead of ending
// without a word.
TEST_F(ResultsDialog, AVoiceThatCannotBeHeardIsSaidSo) {
  pf::SetSpeechFactory([] { return std::make_unique<MuteSpeech>(); });
  Entrants e;
  e.Add(1, "甲", 1, 0);
  e.Add(2, "乙", 1, 1);
  fGroup g;
  CResultsInput dlg("成绩录入", e.head, nullptr, &g, 0, 1, nullptr, nullptr, nullptr);
  pf::test::Ui()->Clear();
  Button(dlg, "3101")->click();
  // Reading goes on through the event loop, so events have to be processed by hand. The limit of
  // 200 passes, at least two seconds, turns a reading that never ends into a failed check instead
  // of a hang.
  for (int i = 0; i < 200 && dlg.Speaking(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(dlg.Speaking());
  EXPECT_EQ(pf::test::Ui()->LastText(), "无法播放语音: 本机没有可用的声音设备，语音校对未能进行");
  EXPECT_EQ(Button(dlg, "3101")->text(), "开始语音校对");
}

// A card table with a level for one side only is not confirmed: the grid
// names the row and stays open.
TEST_F(ResultsDialog, ACardTableWithOneLevelIsNotConfirmed) {
  Entrants e;
  e.Add(1, "甲队", 1, 0)->iType = 1;
  e.Add(2, "乙队", 1, 1)->iType = 1;
  fGroup g;
  g.ToopType = 2;
  CMainDataSever dm;
  restest::SmallCardTable(dm);
  CResultsInput dlg("成绩录入", e.head, nullptr, &g, 0, 1, nullptr, &dm, nullptr);
  // The dialog has to be shown, because the test tells confirmed from refused by whether the
  // window is still visible.
  dlg.show();
  Focus(dlg, 0, dlg.Rows().LevelColumn(0));
  dlg.OnHotKey(12257 + 5);  // level 6 for the first side only
  // Cleared after the level was entered, so the message checked below can only come from pressing
  // OK.
  pf::test::Ui()->Clear();
  Button(dlg, "1")->click();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(pf::test::Ui()->LastText(), "第1行只录入了一方的级数，请补录另一方的级数(或胜、弃)后再确认");
  Focus(dlg, 0, dlg.Rows().LevelColumn(1));
  // The second side gets a level two below the first side's, so the row is complete, OK closes the
  // dialog and the first side's record receives the win.
  dlg.OnHotKey(12257 + 3);
  Button(dlg, "1")->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(e.head->CurRival->result, RESULT_WIN);
}

namespace {

// A voice that speaks into the recording sink while no sound device opens.
class DeviceLessSpeech : public pf::RecordingSpeech {
 public:
  using pf::RecordingSpeech::RecordingSpeech;
  // The base class still records all text given to it, so an empty log proves that nothing was
  // even sent to the voice.
  bool OutputAvailable() override { return false; }
};


// The window speaks the program's language, and its help topic quotes
// captions it shows in either language.
TEST_F(ResultsDialog, ItsCaptionsFollowTheLanguageAndItsHelpQuotesThem) {
  Entrants e;
  e.Add(1, "甲", 1, 0);
  e.Add(2, "乙", 1, 1);
  fGroup g;
  struct Case {
    pf::Lang lang;
    const char* win;      // button 3047, without its hot key
    const char* forfeit;  // button 3082: both forfeit
    const char* sync;     // button 1251
    const char* voices;   // the voice chooser's title
  } cases[] = {
      {pf::Lang::Simplified, "胜", "双弃", "同步裁判端成绩", "语音朗读设置"},
      {pf::Lang::Traditional, "勝", "雙棄", "同步裁判端成績", "語音朗讀設置"},
  };
  // The language holds for the whole program, so it is saved here and put back after the loop;
  // otherwise later tests would see Traditional captions.
  const pf::Lang old = pf::GetLanguage();
  for (const Case& c : cases) {
    // Set before the dialog is built, so that its captions are made in this language.
    pf::SetLanguage(c.lang);
    CResultsInput dlg("成绩录入", e.head, nullptr, &g, 0, 1, nullptr, nullptr, nullptr);
    for (auto [id, word] : {std::pair{"3047", c.win}, std::pair{"3082", c.forfeit}}) {
      const QString text = Button(dlg, id)->text();
      // Only the beginning is compared, since a button's text may end with its hot key in
      // brackets.
      EXPECT_TRUE(text.startsWith(QString::fromUtf8(word))) << text.toStdString();
    }
    EXPECT_EQ(Button(dlg, "1251")->text(), QString::fromUtf8(c.sync));
    EXPECT_EQ(CTtsSet({"cmn"}, "cmn", nullptr).windowTitle(), QString::fromUtf8(c.voices));
  }
  pf::SetLanguage(old);
  size_t quoted = 0;
  // The helper builds its own windows through the factory, because captions have to be collected
  // once in each language.
  const QStringList missing = pf::test::CaptionsNotInWindowEitherLanguage(
      300000003,
      [&] { return std::make_unique<CResultsInput>("成绩录入", e.head, nullptr, &g, 0, 1, nullptr, nullptr, nullptr); },
      &quoted);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(" | ").toStdString();
  // A topic that quotes nothing would also have no missing captions, so a minimum number of quotes
  // is required.
  EXPECT_GE(quoted, 10u);
}

}  // namespace

// Without a sound device nothing is read and the read-back says why at
// once, rather than "finishing" with nothing heard.
TEST_F(ResultsDialog, ReadingWithoutASoundDeviceIsRefusedWithItsMessage) {
  pf::SetSpeechFactory([log = log_] { return std::make_unique<DeviceLessSpeech>(log); });
  Entrants e;
  e.Add(1, "甲", 1, 0);
  e.Add(2, "乙", 1, 1);
  fGroup g;
  CResultsInput dlg("成绩录入", e.head, nullptr, &g, 0, 1, nullptr, nullptr, nullptr);
  pf::test::Ui()->Clear();
  Button(dlg, "3101")->click();
  // No events are processed before this check: the refusal has to happen within the click itself.
  EXPECT_FALSE(dlg.Speaking());
  EXPECT_EQ(pf::test::Ui()->LastText(), "无法播放语音: 本机没有可用的声音设备，语音校对未能进行");
  EXPECT_TRUE(log_->Texts().empty());
  EXPECT_EQ(Button(dlg, "3101")->text(), "开始语音校对");
  EXPECT_TRUE(Button(dlg, "1")->isEnabled());
}

// 取消 asks about typed results as the close box and Esc do: back to the
// grid keeps them, dropping closes; with nothing typed it closes at once.
TEST_F(ResultsDialog, CancelAsksAboutTypedResultsAsTheCloseBoxDoes) {
  struct Case {
    bool typed;
    // Zero means that no answer is prepared, as no question is expected in that case.
    int answer;
    bool stays;
    size_t asked;
    const char* what;
  } cases[] = {
      {false, 0, false, 0, "nothing typed"},
      {true, IDCANCEL, true, 1, "typed, back to the grid"},
      {true, IDNO, false, 1, "typed, dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entrants e;
    e.Add(1, "甲", 1, 0);
    e.Add(2, "乙", 1, 1);
    fGroup g;
    CResultsInput dlg("成绩录入", e.head, nullptr, &g, 0, 1, nullptr, nullptr, nullptr);
    dlg.show();
    if (c.typed) {
      Focus(dlg, 0);
      Button(dlg, "3047")->click();
      ASSERT_EQ(dlg.Rows().Rows()[0].code, 1);
    }
    pf::test::Ui()->Clear();
    // The answer has to be prepared before the click, because the question is asked and answered
    // while the click is being handled.
    if (c.answer) pf::test::Ui()->SetNextAnswer(c.answer);
    Button(dlg, "2")->click();
    EXPECT_EQ(pf::test::Ui()->Count(), c.asked);
    EXPECT_EQ(dlg.isVisible(), c.stays);
    if (c.stays) {
      EXPECT_EQ(dlg.Rows().Rows()[0].code, 1);  // the typed result is still there
      // The kept result is still unsaved, so closing the window asks again and needs an answer of
      // its own.
      pf::test::Ui()->SetNextAnswer(IDNO);
      dlg.close();
      EXPECT_FALSE(dlg.isVisible());
    }
  }
}

// The grid's header names each column once: the table-number column is its
// own section.
TEST_F(ResultsDialog, TheHeaderNamesTheTableNumberOnce) {
  Entrants e;
  e.Add(1, "甲", 1, 0);
  e.Add(2, "乙", 1, 1);
  fGroup g;
  CResultsInput dlg("成绩录入", e.head, nullptr, &g, 0, 1, nullptr, nullptr, nullptr);
  QAbstractItemModel* m = dlg.findChild<QTableView*>("1040")->model();
  const std::string first = m->headerData(0, Qt::Horizontal).toString().toStdString();
  // A header consists of two lines. The table number belongs to no side, so its upper line stays
  // empty and the name stands below.
  EXPECT_EQ(first, "\n台号");
  for (int c = 0; c < m->columnCount(); ++c) {
    const QStringList lines = m->headerData(c, Qt::Horizontal).toString().split('\n');
    // An assertion and not an expectation, because the next check reads both lines by index.
    ASSERT_EQ(lines.size(), 2) << c;
    EXPECT_NE(lines[0], lines[1]) << c << ": " << lines[0].toStdString();
  }
}
