/*
 * Checks the splitter, group box and header controls through their public calls, and the
 * splitter's bar also through mouse events built by hand. The events go straight to the widget
 * with sendEvent, so they are handled before the call returns and no real pointer is involved.
 * Layout changes may still be pending after that, which is why the splitter test runs
 * processEvents before it reads pane sizes. Every test builds its own controls, so none depends on
 * another.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include "controls.h"

namespace {
// The point is in the widget's own coordinates. The release reports no held buttons, because Qt's
// button state describes the moment after the event.
void click(QWidget* w, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}
}  // namespace

TEST(CXSplitterWnd, ModesOutsideTheRangeAreRefused) {
  CXSplitterWnd s;
  // The mode 5 given at creation is refused too, which leaves mode 0 and no button picture (-1).
  s.CreateStatic(1, 2, 5);
  EXPECT_EQ(s.CollapseMode(), 0);
  EXPECT_EQ(s.ButtonPicture(), -1);
  s.SetCollapseMode(3);
  s.SetCollapseMode(7);
  EXPECT_EQ(s.CollapseMode(), 3);
}

TEST(CXSplitterWnd, ButtonCollapsesTheNavigationColumnAndRestoresIt) {
  QWidget host;
  host.resize(800, 600);
  CXSplitterWnd s(&host);
  s.CreateStatic(1, 2, 0);
  s.addWidget(new QLabel("nav"));
  s.addWidget(new QLabel("view"));
  s.resize(800, 600);
  host.show();
  // 165 + 627 = 792 leaves 8 of the 800 pixels for the bar.
  s.setSizes({165, 627});
  s.widget(0)->setMinimumWidth(0);
  s.SetCollapseMode(1);
  s.EnableDragging(false);
  QApplication::processEvents();
  ASSERT_EQ(s.Pane0Size(), 165);
  EXPECT_EQ(s.ButtonPicture(), 0);
  // handle(1) is the bar between panes 0 and 1; QSplitter keeps handle(0) hidden.
  auto* bar = static_cast<CXSplitterHandle*>(s.handle(1));
  click(bar, bar->ButtonRect().center());
  QApplication::processEvents();
  EXPECT_TRUE(s.IsCollapsed());
  EXPECT_EQ(s.Pane0Size(), 0);
  EXPECT_EQ(s.ButtonPicture(), 1);
  click(bar, bar->ButtonRect().center());
  QApplication::processEvents();
  EXPECT_FALSE(s.IsCollapsed());
  EXPECT_EQ(s.Pane0Size(), 165);
  // Off the button the bar cannot be dragged.
  const QPoint off(bar->width() / 2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, off, bar->mapToGlobal(off), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(bar, &press);
  const QPoint to(off.x() + 100, off.y());
  // A move names no button of its own but lists the left one as held, which is what makes it a
  // drag. If the bar followed, the pane would grow from 165 by up to 100 pixels.
  QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &move);
  QMouseEvent rel(QEvent::MouseButtonRelease, to, bar->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
  QApplication::sendEvent(bar, &rel);
  QApplication::processEvents();
  EXPECT_EQ(s.Pane0Size(), 165);
}

TEST(CXPGroupBox, TitleAndFontRules) {
  CXPGroupBox box;
  box.SetText("赛事列表");
  EXPECT_EQ(box.StoredTitle(), QString(" 赛事列表 "));
  box.SetFontName(QString(40, 'F'));
  // The 40-letter name is cut to 31 characters.
  EXPECT_EQ(box.TitleFont().family().size(), 31);
  box.SetFontBold(true);
  EXPECT_EQ(box.TitleFont().weight(), QFont::Bold);
  // 7 is refused and the alignment stays 0, while 2 below is accepted.
  box.SetAlignment(7);
  EXPECT_EQ(box.TitleAlignment(), 0);
  box.SetAlignment(2);
  EXPECT_EQ(box.TitleAlignment(), 2);
  // A box whose title came only from its window text takes it with spaces.
  CXPGroupBox plain;
  plain.setTitle("组");
  plain.resize(200, 100);
  // grab() paints the box without showing it, so the title is checked after a paint.
  plain.grab();
  EXPECT_EQ(plain.StoredTitle(), QString(" 组 "));
}

TEST(CHeaderEx, KeepsTheSortState) {
  CHeaderEx h;
  // -1 means that no column is sorted yet.
  EXPECT_EQ(h.GetSortColumn(), -1);
  EXPECT_TRUE(h.GetSortAscending());
  h.SetSortArrow(3, false, false);
  EXPECT_EQ(h.GetSortColumn(), 3);
  EXPECT_FALSE(h.GetSortAscending());
}
