/*
 * Tests the shuffle, the card turn, the zoom, the board's scrolling and the skin. Time comes from
 * a SteppedClock that the tests move by hand, and they call ShuffleStep, FlipStep and ZoomStep
 * themselves, so exact moments can be checked without waiting. BoardFixture supplies a shown board
 * with numbered entrants, and Spy counts the end signals. The skin test reads the real archive
 * from the program's skin directory.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <set>

#include "lots/Board.h"
#include "lots/Cards.h"
#include "lots/Skin.h"
#include "lots_test_util.h"
#include "platform/random.h"

namespace {

// Counts the emissions of a signal.
struct Spy {
  int n = 0;
  template <class O, class S>
  Spy(O* o, S signal) {
    // The connection captures this, so a Spy must stay where it was built and outlive the
    // emissions it counts.
    QObject::connect(o, signal, [this] { ++n; });
  }
  int count() const { return n; }
};

// A board in a window of its own, with `n` entrants numbered 1..n.
struct BoardFixture {
  QWidget window;
  CPlayCombinationUI* board;
  std::vector<ballotPlayer> players;
  // The vector gets its full size here and must not grow later, because AddCard is given pointers
  // to its elements.
  explicit BoardFixture(int n, const cardSize& size = kCardSizes[0]) : players(static_cast<size_t>(n)) {
    window.resize(1280, 800);
    board = new CPlayCombinationUI(size, &window);
    board->setGeometry(0, 0, 1280, 800);
    board->SetItemSize(QSize(size.width + 10, size.height + 10));
    for (int i = 0; i < n; ++i) {
      players[static_cast<size_t>(i)].number = i + 1;
      board->AddCard(&players[static_cast<size_t>(i)]);
    }
    window.show();
  }
  // Reads the numbers in board order, so a swap shows up as two exchanged values.
  std::vector<int> Numbers() const {
    std::vector<int> v;
    for (int i = 0; i < board->CardCount(); ++i) v.push_back(board->Card(i)->Face().number);
    return v;
  }
};

}  // namespace

TEST(DrawShuffle, DisjointPairsAndFinish) {
  SteppedClock clock;
  // Covers odd and even counts; with an odd one a card stays out of the swaps, so 9 cards make 4
  // pairs and a single card makes none.
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    BoardFixture f(n);
    Spy done(f.board, &CPlayCombinationUI::shuffleComplete);
    f.board->Shuffle();
    ASSERT_EQ(f.board->Swaps().size(), static_cast<size_t>(n / 2));
    std::set<int> seen;
    for (const auto& s : f.board->Swaps()) {
      EXPECT_NE(s.first, s.second);
      // insert reports false for a position seen before, which proves that no card is in two
      // swaps.
      EXPECT_TRUE(seen.insert(s.first).second);
      EXPECT_TRUE(seen.insert(s.second).second);
    }
    // One millisecond before the 1500 ms are over the signal must not have come yet.
    clock.Advance(1499);
    f.board->ShuffleStep();
    EXPECT_EQ(done.count(), 0);
    clock.Advance(1);
    f.board->ShuffleStep();
    ASSERT_EQ(done.count(), 1);
    std::vector<int> expect(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) expect[static_cast<size_t>(i)] = i + 1;
    // Replays the reported swaps on 1..n. As the pairs are disjoint, their order does not matter.
    for (const auto& s : f.board->Swaps()) std::swap(expect[static_cast<size_t>(s.first)], expect[static_cast<size_t>(s.second)]);
    EXPECT_EQ(f.Numbers(), expect);
    for (int i = 0; i < n; ++i) {
      EXPECT_FALSE(f.board->Card(i)->Face().faceUp);
      EXPECT_TRUE(f.board->Card(i)->isVisible());
    }
  }
}

TEST(DrawShuffle, SameSeedSamePairsAndTheFlightPath) {
  SteppedClock clock;
  auto pairs = [&](unsigned seed) {
    // Seeded before the shuffle so that both runs draw the same random values.
    pf::SeedRandom(seed);
    BoardFixture f(8);
    f.board->Shuffle();
    std::vector<std::pair<int, int>> v;
    for (const auto& s : f.board->Swaps()) v.emplace_back(s.first, s.second);
    return v;
  };
  EXPECT_EQ(pairs(7), pairs(7));

  // With two cards the one swap has to join positions 0 and 1, whichever comes first.
  BoardFixture f(2);
  f.board->Shuffle();
  const QPoint p0 = f.board->StartPositions()[0], p3 = f.board->StartPositions()[1];
  // t = 0.5 by hand: weights 1/8, 3/8, 3/8, 1/8; the arc adds (int)(sin(pi/2)*30) = 29 or 30.
  const float x = 0.125f * p0.x() + 0.375f * p0.x() + 0.375f * p3.x() + 0.125f * p3.x();
  const float y = 0.125f * p0.y() + 0.375f * (p0.y() - 50) + 0.375f * (p3.y() - 50) + 0.125f * p3.y() +
                  static_cast<int>(std::sin(0.5f * 3.1415925f) * 30.0f);
  EXPECT_EQ(f.board->FlyingPosition(0, 1, 0.5f), QPoint(static_cast<int>(x), static_cast<int>(y)));
  // After 80 % of the time a card rests at its own start.
  clock.Advance(1200);
  f.board->ShuffleStep();
  EXPECT_FLOAT_EQ(f.board->Swaps()[0].progress, 1.0f);
  // Going back to 900 ms works because progress follows from the time alone: 900 / 1200 = 0.75.
  clock.Advance(-300);
  f.board->ShuffleStep();
  EXPECT_FLOAT_EQ(f.board->Swaps()[0].progress, 0.75f);
}

TEST(DrawCards, FlipAndZoom) {
  SteppedClock clock;
  QWidget window;
  window.resize(1280, 800);
  auto* card = new CFlipCardUI(7, &window);
  card->setGeometry(100, 100, 120, 160);
  card->SetFonts(CardFont(30), CardFont(15));
  auto* cover = new CCoverUI(&window);
  cover->setGeometry(window.rect());
  window.show();

  ballotPlayer p{1, "甲", 3, 0};
  // The first call just puts the card down; the second one below starts the turn.
  card->StartFlip(&p);  // face up: put face down, no entrant
  EXPECT_FALSE(card->Face().faceUp);
  EXPECT_EQ(card->Face().entrant, nullptr);
  Spy flipped(card, &CFlipCardUI::flippedEnd);
  card->StartFlip(&p);
  EXPECT_EQ(p.drawnNumber, 7);
  // Half of the 500 ms, where progress is exactly 0.5 and the back still counts as showing.
  clock.Advance(250);
  card->FlipStep();
  EXPECT_FALSE(card->ShowsFace());
  EXPECT_EQ(card->DrawRect().width(), 0);  // the back at zero width
  clock.Advance(250);
  card->FlipStep();
  EXPECT_EQ(flipped.count(), 1);
  EXPECT_TRUE(card->Face().faceUp);

  Spy end(cover, &CCoverUI::cardZoomEnd);
  cover->ZoomCard(card);
  EXPECT_EQ(cover->Scale(), 3);
  // Three times 120 by 160, centred: (1280 - 360) / 2 = 460 and (800 - 480) / 2 = 160.
  EXPECT_EQ(cover->TargetSize(), QSize(360, 480));
  EXPECT_EQ(cover->TargetPos(), QPoint(460, 160));
  EXPECT_FALSE(card->isVisible());
  const int64_t t0 = clock.now;
  struct Step {
    int t;
    float p;
  };
  // Halfway out, at rest, and halfway back.
  for (Step s : {Step{250, 0.5f}, {1000, 1.0f}, {2750, 0.5f}}) {
    clock.now = t0 + s.t;
    cover->ZoomStep();
    EXPECT_FLOAT_EQ(cover->Progress(), s.p) << s.t;
  }
  clock.now = t0 + 1000;
  cover->ZoomStep();
  EXPECT_EQ(cover->CardRect(), QRect(462, 162, 360, 480));  // resting with the wobble
  // The number font grows with the card, from 30 to 3 * 30.
  EXPECT_EQ(cover->NumberFont().pixelSize(), 90);
  clock.now = t0 + 3000;
  cover->ZoomStep();
  EXPECT_EQ(end.count(), 1);
  EXPECT_TRUE(card->isVisible());
  EXPECT_FALSE(cover->isVisible());

  // A large card in a small window: only the dimming, and the end still comes.
  QWidget small;
  small.resize(600, 400);
  auto* big = new CFlipCardUI(1, &small);
  big->setGeometry(10, 10, 240, 320);
  auto* cover2 = new CCoverUI(&small);
  small.show();
  Spy end2(cover2, &CCoverUI::cardZoomEnd);
  cover2->ZoomCard(big);
  // 65 % of 400 is 260, less than the card's height of 320, so the whole-number division gives 0.
  EXPECT_EQ(cover2->Scale(), 0);
  // One step after the end time is enough; the steps between may be missing.
  clock.Advance(3000);
  cover2->ZoomStep();
  EXPECT_EQ(end2.count(), 1);
}

TEST(DrawBoard, WheelAndDragScrolling) {
  BoardFixture f(40);
  f.board->WheelTurn(true);
  EXPECT_EQ(f.board->Speed(), 8);
  EXPECT_EQ(f.board->TotalSteps(), 2 * 5);
  for (int i = 0; i < 20; ++i) f.board->WheelTurn(true);
  // Repeated turns add up, but the speed has a ceiling.
  EXPECT_LE(f.board->Speed(), 100);
  // A glide going down (negative speed): a turn up adds 12 to its step.
  f.board->BeginDrag(300);
  f.board->EndDrag(200);
  ASSERT_EQ(f.board->Speed(), -100);
  // Read before the turn, because the expected speed builds on the current step and not on the old
  // speed of -100.
  const int step = f.board->CurrentStep();
  f.board->WheelTurn(true);
  EXPECT_EQ(f.board->Speed(), std::clamp(step + 12, -100, 100));
  // A release where the last step left stops at once.
  f.board->BeginDrag(300);
  f.board->EndDrag(300);
  EXPECT_EQ(f.board->Speed(), 0);
  EXPECT_EQ(f.board->TotalSteps(), 0);
}

TEST(DrawSkin, ChosenPicturePathsAndTheShippedSkin) {
  EXPECT_EQ(lots::ChosenFilePath("file='/pics/a.jpg' "), "/pics/a.jpg");
  // The quote within the name survives, since the path ends at the last quote.
  EXPECT_EQ(lots::ChosenFilePath("file='/pics/it's.jpg' "), "/pics/it's.jpg");
  // A plain name yields no path, which sends Image to the archive.
  EXPECT_EQ(lots::ChosenFilePath("backgroud_4.jpg"), "");
  lots::Skin& skin = lots::Skin::Default();
  ASSERT_TRUE(skin.IsValid());
  for (const char* name : {"Ballot.xml", "SetCon.xml"}) EXPECT_FALSE(skin.File(name).isEmpty()) << name;
  // The spelling is part of the key: the names must match the archive entries letter for letter.
  for (const char* name : {"backgroud_1.jpg", "backgroud_5.jpg", "cardcover_0.png", "cardcover_4.png", "cardcover_7.png"})
    EXPECT_FALSE(skin.Image(name).isNull()) << name;
}
