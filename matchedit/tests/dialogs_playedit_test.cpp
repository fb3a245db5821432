// The member editor on one entrant: what it shows, refuses and stores.
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "../dialogs/PlayEdit.h"
#include "dialogs_test_util.h"
#include "help_captions.h"
#include "matchedit/DataViwe.h"
#include "matchedit/EditHooks.h"
#include "platform/folders.h"
#include "platform/format.h"

namespace {

using dt::Click;
using dt::Find;
using dt::SetText;

// Encodes a w by h image of one colour as PNG bytes in memory. QBuffer writes through a pointer to
// the local array, so the array is declared before the buffer and outlives it.
QByteArray Png(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// An entrant list, two team records, a rating list of two categories and a
// level list.
class PlayEditDialog : public ::testing::Test {
 protected:
  // Builds the chains that every test hands to the dialog. Qt widgets need an application object,
  // so dt::App() comes before anything that could open one.
  void SetUp() override {
    dt::App();
    saved = EditHooks();
    // The category 13 title sits between the two of category 15, so a list that filters by
    // category has to skip a record in the middle and still keep the one after it.
    for (auto [name, cat] : std::vector<std::pair<const char*, int>>{{"一级棋士", 15}, {"业余1段", 13}, {"二级棋士", 15}}) {
      auto* r = new rating_ini;
      r->Name = name;
      r->Category = cat;
      LinkTail(ratingHead, ratingTail, r);
    }
    for (const char* t : {"1段", "2段"}) {
      auto* l = new structLevel;
      l->Title = t;
      LinkTail(levelHead, levelTail, l);
    }
    for (const char* t : {"个人", "甲队", "乙队"}) {
      auto* t1 = new player;
      t1->name = t;
      LinkTail(troopHead, troopTail, t1);
    }
    // The edited record is itself in the player chain that the dialog receives. An accepted OK
    // with its own name and unit must show no message, so the duplicate check must not count the
    // record against itself.
    edited = AddPlayer(1, "张三", "甲队");
    edited->number = 3;
  }
  // Restoring the hooks matters because PhotoCommands installs a lambda that refers to one of its
  // own locals. The edited pointer belongs to the player chain and is dead once that chain is
  // freed.
  void TearDown() override {
    SetEditHooks(saved);
    FreeChain(ratingHead, ratingTail);
    FreeChain(levelHead, levelTail);
    FreeChain(troopHead, troopTail);
    FreeChain(playerHead, playerTail);
  }
  // Appends a record and returns a pointer that the chain still owns; callers must not delete it.
  player* AddPlayer(int id, const char* name, const char* troop) {
    auto* p = new player;
    p->id = id;
    p->name = name;
    p->troop = troop;
    LinkTail(playerHead, playerTail, p);
    return p;
  }
  // The facade with an individual group of rating type 2 unless told.
  int Run(player* p, std::function<void(CPlayEdit*)> drive, short toopType = 0, int eventType = 2,
          int ratingLock = 0, int typedFreely = 1) {
    // The driver is registered before the dialog opens, because ShowPlayEdit returns only with the
    // final result: 1 after an accepted OK, 0 after Cancel. A driver must therefore end by closing
    // the dialog.
    dt::WhenOpen<CPlayEdit>(drive);
    return DataViwe().ShowPlayEdit(p, troopHead, playerHead, levelHead, ratingHead, eventType, ratingLock,
                                   toopType, 0, 1, typedFreely, 1);
  }

  DataEditHooks saved;
  rating_ini *ratingHead = nullptr, *ratingTail = nullptr;
  structLevel *levelHead = nullptr, *levelTail = nullptr;
  player *troopHead = nullptr, *troopTail = nullptr;
  player *playerHead = nullptr, *playerTail = nullptr;
  player* edited = nullptr;
};

TEST_F(PlayEditDialog, NewRecordIsNamedByItsNumberWithAuxiliaryZero) {
  // This record lives on the stack and is never linked into the player chain. Its Auxiliary starts
  // at 4.5 so that the 0 shown, and the 0 stored after OK, prove the old value is dropped.
  player p;  // id -1
  p.number = 7;
  p.Auxiliary = 4.5f;
  EXPECT_EQ(Run(&p, [](CPlayEdit* d) {
              EXPECT_EQ(dt::Text(d, 1042), "选手7");
              EXPECT_TRUE(Find<QLineEdit>(d, 1041)->isReadOnly());
              EXPECT_EQ(dt::Text(d, IDOK), "添加");
              EXPECT_EQ(dt::Text(d, 3085), "0");
              EXPECT_EQ(dt::Text(d, 1044), "个人");  // a new record has no unit
              Click(d, IDOK);
            }),
            1);
  EXPECT_EQ(p.name, "选手7");
  EXPECT_EQ(p.troop, "个人");
  EXPECT_EQ(p.Auxiliary, 0.0f);
  EXPECT_EQ(p.number, 7);
}

TEST_F(PlayEditDialog, OkWritesEveryFieldBack) {
  // Starts on the first level so that the later move to the second one is visible in pLevel.
  edited->pLevel = levelHead;
  ASSERT_EQ(Run(edited, [](CPlayEdit* d) {
              EXPECT_EQ(dt::Text(d, 1042), "张三");
              EXPECT_FALSE(Find<QLineEdit>(d, 1041)->isReadOnly());
              SetText(d, 1041, "12");
              // The blanks around the name, unit and ID number must be gone in the stored record:
              // "  李四 " comes back as "李四".
              SetText(d, 1042, "  李四 ");
              SetText(d, 1044, " 乙队 ");
              Find<QComboBox>(d, 3017)->setCurrentIndex(1);
              Find<QCheckBox>(d, 1050)->setChecked(true);
              Find<QCheckBox>(d, 1049)->setChecked(false);
              Find<QRadioButton>(d, 1412)->setChecked(true);
              SetText(d, 3051, "138*1#");
              SetText(d, 1046, " 110101 ");
              SetText(d, 1045, "备注x");
              SetText(d, 1047, "1850.5");
              SetText(d, 3070, "15");
              // The typed text has two effects: RRating keeps the string itself, and pLevel points
              // to the level record whose Title equals it, here the tail of the chain.
              SetText(d, 1048, "2段");
              Find<QSpinBox>(d, 1145)->setValue(3);
              SetText(d, 3085, "2.5");
              Click(d, IDOK);
            }),
            1);
  EXPECT_EQ(edited->number, 12);
  EXPECT_EQ(edited->name, "李四");
  EXPECT_EQ(edited->troop, "乙队");
  EXPECT_EQ(edited->sex, 0);
  EXPECT_EQ(edited->bSeeds, 1);
  EXPECT_EQ(edited->bTroop, 0);
  EXPECT_EQ(edited->bCompos, 0);
  EXPECT_TRUE(edited->CompH);
  EXPECT_EQ(edited->TEL, "138*1#");
  EXPECT_EQ(edited->IDNumber, "110101");
  EXPECT_EQ(edited->Native, "备注x");
  EXPECT_EQ(edited->IRating, 1850.5f);
  EXPECT_EQ(edited->K, 15.0f);
  EXPECT_EQ(edited->RRating, "2段");
  EXPECT_EQ(edited->pLevel, levelTail);
  EXPECT_EQ(edited->sumwarning, 3);
  EXPECT_EQ(edited->Auxiliary, 2.5f);
  EXPECT_EQ(edited->photo.bFlag, 0);  // the photo was not touched
}

TEST_F(PlayEditDialog, NoLevelIsStoredAsWrittenWithoutALevelRecord) {
  // Both the text and the pointer start filled, so the test shows that choosing "无" replaces the
  // first and clears the second.
  edited->RRating = "1段";
  edited->pLevel = levelHead;
  ASSERT_EQ(Run(edited, [](CPlayEdit* d) {
              auto* level = Find<QComboBox>(d, 1048);
              // "无" first, then the titles of the group's category only.
              ASSERT_EQ(level->count(), 3);
              EXPECT_EQ(level->itemText(0).toStdString(), "无");
              EXPECT_EQ(level->itemText(1).toStdString(), "一级棋士");
              EXPECT_EQ(level->itemText(2).toStdString(), "二级棋士");
              level->setCurrentIndex(0);
              Click(d, IDOK);
            }, 0, /*eventType: category 15*/ 0),
            1);
  EXPECT_EQ(edited->RRating, "无");
  EXPECT_EQ(edited->pLevel, nullptr);
}

TEST_F(PlayEditDialog, UnitRules) {
  struct Case {
    short toopType;
    int typedFreely;
    const char* unit;
    bool accepted;
  };
  // Kinds 1 and 2 refuse the placeholder units, and kind 1 also refuses a blank one, while kind 0
  // accepts "个人" and "--". Real team names pass for kinds 1 and 2.
  const Case cases[] = {
      {1, 1, "个人", false}, {1, 1, "--", false}, {1, 1, "  ", false}, {2, 0, "个人", false},
      {0, 1, "个人", true},  {0, 1, "--", true},   {1, 1, "甲队", true}, {2, 0, "乙队", true},
  };
  for (const Case& c : cases) {
    // Messages accumulate across runs, and an accepted case overwrites the unit, so both are reset
    // before each case.
    pf::test::Ui()->Clear();
    edited->troop = "甲队";
    const std::string unit = c.unit;
    // Two combo boxes serve the unit, and typedFreely decides which one is used; the other must be
    // hidden.
    const int unitCombo = c.typedFreely ? 1044 : 3084;
    int r = Run(edited,
                [&](CPlayEdit* d) {
                  EXPECT_TRUE(Find<QWidget>(d, c.typedFreely ? 3084 : 1044)->isHidden());
                  auto* combo = Find<QComboBox>(d, unitCombo);
                  // An editable box takes the text directly. A fixed list needs an index, and
                  // findText gives -1 when the entry is absent, which would leave nothing
                  // selected.
                  if (combo->isEditable()) combo->setCurrentText(QString::fromStdString(unit));
                  else combo->setCurrentIndex(combo->findText(QString::fromStdString(unit)));
                  Click(d, IDOK);
                  // A refused OK leaves the dialog open, so Cancel is what ends the run and yields
                  // the 0 expected below.
                  if (d->isVisible()) Click(d, IDCANCEL);
                },
                c.toopType, 2, 0, c.typedFreely);
    EXPECT_EQ(r, c.accepted ? 1 : 0) << unit << " kind " << c.toopType;
    if (c.accepted) {
      EXPECT_EQ(edited->troop, unit);
      EXPECT_EQ(pf::test::Ui()->Count(), 0u);
    } else {
      EXPECT_EQ(edited->troop, "甲队");
      EXPECT_EQ(dt::Shown(), std::vector<std::string>{pf::LoadStr(97)}) << unit;
    }
  }
}

TEST_F(PlayEditDialog, TeamGroupHidesTheEntrantOnlyFields) {
  Run(edited, [](CPlayEdit* d) {
    // isVisibleTo asks whether the control would show if the dialog did, so the result depends on
    // the control's own hiding and not on the state of the window.
    for (int id : {3075, 1041, 1050, 1049, 3086, 3085, 1413, 1410, 1411, 1412, 3081, 1145})
      EXPECT_FALSE(Find<QWidget>(d, id)->isVisibleTo(d)) << id;
    EXPECT_TRUE(Find<QWidget>(d, 1042)->isVisibleTo(d));
    Click(d, IDCANCEL);
  }, 1);
}

TEST_F(PlayEditDialog, SameNameInTheSameUnitIsAskedOnce) {
  // Two records match in name and unit, yet each OK must raise one question, not one per match.
  // The fourth record differs in unit.
  AddPlayer(2, "张三", "甲队");
  AddPlayer(3, "张三", "甲队");
  AddPlayer(4, "张三", "乙队");
  // No: the dialog stays open; Yes: it closes.
  pf::test::Ui()->SetNextAnswer(IDNO);
  // Answers are used in order: the first OK gets No and the second gets Yes, which gives the two
  // identical messages checked below.
  pf::test::Ui()->SetNextAnswer(IDYES);
  EXPECT_EQ(Run(edited, [](CPlayEdit* d) {
              SetText(d, 3085, "1");
              Click(d, IDOK);
              EXPECT_TRUE(d->isVisible());
              Click(d, IDOK);
            }),
            1);
  EXPECT_EQ(dt::Shown(), (std::vector<std::string>{pf::LoadStr(86), pf::LoadStr(86)}));
  // The second button, No, must be the default, so that pressing Enter by reflex does not accept a
  // duplicate.
  EXPECT_EQ(pf::test::Ui()->Messages()[0].type & MB_DEFBUTTON2, unsigned(MB_DEFBUTTON2));

  // The same name in another unit asks nothing.
  pf::test::Ui()->Clear();
  EXPECT_EQ(Run(edited, [](CPlayEdit* d) {
              SetText(d, 1044, "个人");
              Click(d, IDOK);
            }),
            1);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

TEST_F(PlayEditDialog, CategoryAndRatingLock) {
  struct Case {
    int eventType;
    int lock;
    bool kShown;
    bool editable;
  };
  // Event type alone decides whether 3070 and 3080 show. The lock alone decides editing: 1 and 3
  // disable the fields, while 0 and -1 leave them enabled.
  for (const Case& c : {Case{1, 0, false, true}, Case{2, 0, true, true}, Case{2, 1, true, false},
                        Case{1, 3, false, false}, Case{2, -1, true, true}}) {
    Run(edited, [c](CPlayEdit* d) {
      EXPECT_EQ(Find<QWidget>(d, 3070)->isVisibleTo(d), c.kShown) << c.eventType;
      EXPECT_EQ(Find<QWidget>(d, 3080)->isVisibleTo(d), c.kShown) << c.eventType;
      // The enabled state is checked for 3070 even in the cases where it is hidden.
      for (int id : {1047, 3070, 1048}) EXPECT_EQ(Find<QWidget>(d, id)->isEnabled(), c.editable) << id;
      Click(d, IDCANCEL);
    }, 0, c.eventType, c.lock);
  }
}

TEST_F(PlayEditDialog, PhotoCommands) {
  const QByteArray original = Png(8, 10, Qt::red);
  edited->photo.Assign(original.constData(), static_cast<unsigned>(original.size()));
  const std::string chosen = pf::JoinPath(pf::test::MakeTempDir("photo"), "new.jpg");
  // The size differs from the 8 by 10 original, so the size read back later proves which picture
  // was stored.
  QImage(20, 30, QImage::Format_RGB32).save(QString::fromStdString(chosen), "JPG");
  const std::string broken = pf::JoinPath(pf::test::MakeTempDir("photo"), "broken.bmp");
  ASSERT_TRUE(pf::WriteFileAtomic(broken, "not a picture"));
  std::vector<std::string> answers;
  DataEditHooks h = EditHooks();
  // Each call consumes one prepared path. The list must hold one entry for every click on 3025,
  // since front() on an empty vector is undefined.
  h.chooseOpenFile = [&answers](QWidget*, const std::string& filter, const std::string& ext) {
    EXPECT_EQ(filter, pf::LoadStr(96));
    EXPECT_EQ(ext, "bmp");
    std::string a = answers.front();
    answers.erase(answers.begin());
    return a;
  };
  SetEditHooks(h);
  // Makes a deep copy of the photo bytes, so the result does not depend on the record's buffer
  // staying alive.
  auto bytes = [](const player* p) {
    return QByteArray(reinterpret_cast<const char*>(p->photo.pData), static_cast<int>(p->photo.nSize));
  };

  // Either command then Cancel: the photo stays.
  answers = {chosen};
  EXPECT_EQ(Run(edited, [](CPlayEdit* d) {
              Click(d, 3025);
              Click(d, 1005);
              Click(d, IDCANCEL);
            }),
            0);
  EXPECT_EQ(bytes(edited), original);
  EXPECT_EQ(edited->photo.bFlag, 0);

  // A picture that does not load changes nothing; a chosen one is stored as
  // bytes that load back.
  answers = {broken, chosen};
  // The first click gets the broken file and the second the good one, so a failed load must not
  // stop a later choice from being stored.
  ASSERT_EQ(Run(edited, [](CPlayEdit* d) {
              Click(d, 3025);
              Click(d, 3025);
              Click(d, IDOK);
            }),
            1);
  EXPECT_EQ(edited->photo.bFlag, 1);
  QImage back;
  ASSERT_TRUE(back.loadFromData(bytes(edited)));
  EXPECT_EQ(back.size(), QSize(20, 30));
  EXPECT_NE(dt::CountShown(pf::Format(pf::LoadStr(64405).c_str(), broken.c_str())), 0);

  // "清空" then OK: no bytes left.
  edited->photo.bFlag = 0;
  ASSERT_EQ(Run(edited, [](CPlayEdit* d) {
              Click(d, 1005);
              // The shipped "no photo" picture stands in.
              EXPECT_FALSE(Find<QLabel>(d, 3024)->pixmap().isNull());
              Click(d, IDOK);
            }),
            1);
  EXPECT_EQ(edited->photo.pData, nullptr);
  EXPECT_EQ(edited->photo.nSize, 0u);
  // The flag records that the photo changed, not that one exists: it is 1 here with no bytes left.
  EXPECT_EQ(edited->photo.bFlag, 1);
}

TEST_F(PlayEditDialog, PhoneFieldTakesDigitsStarHashAndSpaceOnly) {
  Run(edited, [](CPlayEdit* d) {
    auto* tel = Find<QLineEdit>(d, 3051);
    tel->clear();
    // Letters, the hyphen and the brackets drop out while the rest keeps its order: 1, 3, 8, *, #,
    // 9, space, 0.
    dt::Type(tel, "1a3-8*B#9 (x)0");
    EXPECT_EQ(tel->text().toStdString(), "138*#9 0");
    EXPECT_EQ(tel->maxLength(), 20);
    Click(d, IDCANCEL);
  });
}

TEST_F(PlayEditDialog, BadNumbersKeepTheDialogOpenAndTheRecordAsItWas) {
  // The expected text is built from the limits 1 and 9999. The cases 0 and 10000 lie just outside
  // them, and "x" gets the same range message.
  const std::string range = pf::Format(pf::LoadStr(64400).c_str(), 1, 9999);
  const std::string notNumber = pf::LoadStr(64401);
  struct Case {
    int control;
    const char* text;
    std::string message;
  };
  // Input must be a number as a whole: "12abc" is not cut to 12, and "1,5" is not read with a
  // decimal comma.
  const Case cases[] = {{1041, "0", range},        {1041, "10000", range},  {1041, "x", range},
                        {1047, "12abc", notNumber}, {3085, "--1", notNumber}, {3070, "1,5", notNumber}};
  edited->IRating = 1500.0f;
  for (const Case& c : cases) {
    pf::test::Ui()->Clear();
    EXPECT_EQ(Run(edited, [&c](CPlayEdit* d) {
                // The name is changed to a valid value alongside the bad number. It must stay "张三"
                // in the record, which shows that nothing is written until every field passes.
                SetText(d, 1042, "改了");
                SetText(d, c.control, c.text);
                Click(d, IDOK);
                EXPECT_TRUE(d->isVisible());
                Click(d, IDCANCEL);
              }),
              0);
    EXPECT_EQ(pf::test::Ui()->LastText(), c.message) << c.text;
    EXPECT_EQ(edited->number, 3);
    EXPECT_EQ(edited->name, "张三");
    EXPECT_EQ(edited->IRating, 1500.0f);
  }
}


// The member editor's topic quotes captions the editor shows, for a new
// entrant and for one being changed, in either language.
TEST_F(PlayEditDialog, ItsHelpTopicQuotesItsControls) {
  // The language is global state, so it is put back before the final checks.
  const pf::Lang old = pf::GetLanguage();
  QStringList missing;
  size_t quoted = 0;
  for (pf::Lang lang : {pf::Lang::Simplified, pf::Lang::Traditional}) {
    pf::SetLanguage(lang);
    QStringList captions;
    player fresh;  // id -1
    fresh.number = 9;
    // Captions of both runs are pooled, since some belong to one state only, such as "添加" on the
    // OK button of a new record. A quote needs to match in just one of them.
    for (player* p : {&fresh, edited}) {
      Run(p, [&](CPlayEdit* d) {
        captions << pf::test::WindowCaptions(*d);
        Click(d, IDCANCEL);
      });
    }
    // Read while the loop's language is still set, so that quotes and captions are compared in the
    // same language.
    const QStringList quotes = pf::test::QuotedCaptions(pf::test::TopicHtml(200000001));
    quoted += static_cast<size_t>(quotes.size());
    for (const QString& q : quotes)
      if (!captions.contains(q)) missing << q;
  }
  pf::SetLanguage(old);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(" | ").toStdString();
  // Guards against an empty pass: with no quotes found, the missing list would be empty too. The
  // minimum covers both languages together.
  EXPECT_GE(quoted, 4u);
}

}  // namespace
