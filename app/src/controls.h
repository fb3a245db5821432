#pragma once
// Small controls of the main program: the two-pane splitter with a collapse
// button on its bar, the owner-drawn group box of the start page, the sort
// state of a report list and the scrolling pager of long panels.
#include <QGroupBox>
#include <QPixmap>
#include <QScrollArea>
#include <QSplitter>
#include <QSplitterHandle>
#include <array>
#include <string>

class CXSplitterWnd;

// The splitter bar; it draws and handles the collapse button.
class CXSplitterHandle : public QSplitterHandle {
  Q_OBJECT
 public:
  CXSplitterHandle(Qt::Orientation o, CXSplitterWnd* parent);
  QRect ButtonRect() const;
  bool Hover() const { return hover_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void timerEvent(QTimerEvent* e) override;

 private:
  CXSplitterWnd* owner_;
  bool hover_ = false;
  int hoverTimer_ = 0;
};

class CXSplitterWnd : public QSplitter {
  Q_OBJECT
 public:
  explicit CXSplitterWnd(QWidget* parent = nullptr);

  // A splitter of rows x columns (1x2 or 2x1) with the collapse mode
  // (0 no button, 1 collapse pane 0, 2 widen pane 0, 3 and 4 the same for
  // rows); a mode outside 0-4 is kept as 0.
  bool CreateStatic(int rows, int cols, int collapseMode);
  void SetCollapseMode(int mode);
  int CollapseMode() const { return m_nCollapseMode; }
  void EnableDragging(bool enable) { m_bDragEnabled = enable; }
  bool DraggingEnabled() const { return m_bDragEnabled; }
  // Up to four button pictures, A to D (files or resources; empty: drawn).
  void LoadButtonBitmaps(const QString& a, const QString& b, const QString& c = {},
                         const QString& d = {});
  bool IsCollapsed() const { return m_bCollapsed; }
  // Collapses (or widens) pane 0 by the mode, or puts it back.
  void ToggleCollapse();
  // The picture the button shows now: 0-3 for A-D, -1 for none.
  int ButtonPicture() const;
  const QPixmap& Picture(int i) const { return bitmaps_[i]; }
  // Lays the panes out with the pane-0 size and its minimum.
  void SetPane0Size(int size, int minimum);
  int Pane0Size() const;

 protected:
  QSplitterHandle* createHandle() override;

 private:
  int m_nCollapseMode = 0;
  bool m_bCollapsed = false;
  bool m_bDragEnabled = true;
  int savedSize_ = 10;
  int savedMin_ = 0;
  std::array<QPixmap, 4> bitmaps_;
};

// A group box drawn by the program: a rounded frame (style 0) or window
// (style 1) with its title box left, centred or right.
class CXPGroupBox : public QGroupBox {
  Q_OBJECT
 public:
  explicit CXPGroupBox(QWidget* parent = nullptr);

  virtual void SetBorderColor(const QColor& c);
  virtual void SetTitleTextColor(const QColor& c);
  virtual void SetBackgroundColor(const QColor& title, const QColor& body);
  virtual void SetBackgroundColor(const QColor& both);
  virtual void SetXPGroupStyle(int style);
  virtual void SetText(const QString& text);
  virtual void SetFontBold(bool bold);
  virtual void SetFontName(const QString& name);
  virtual void SetFontUnderline(bool on);
  virtual void SetFontItalic(bool on);
  virtual void SetFontSize(int points);
  virtual void SetFont(const QFont& font);
  virtual void SetAlignment(int align);

  QString StoredTitle() const { return title_; }
  QFont TitleFont() const { return titleFont_; }
  int Style() const { return style_; }
  int TitleAlignment() const { return align_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void changed();

  QString title_;
  QFont titleFont_;
  QColor border_, titleBack_, bodyBack_, titleText_;
  int style_ = 0;
  int align_ = 0;
};

// The sort state of a report list, handed to its compare function.
class CHeaderEx {
 public:
  void SetSortArrow(int column, bool ascending, bool redraw = false);
  int GetSortColumn() const { return m_nSortColumn; }
  bool GetSortAscending() const { return m_bAscending != 0; }

 private:
  int m_bAscending = 1;
  int m_nSortColumn = -1;
};

// Scrolls one child that is larger than the space it is given.
class CXTPagerCtrl : public QScrollArea {
  Q_OBJECT
 public:
  explicit CXTPagerCtrl(QWidget* parent = nullptr);
  void SetChild(QWidget* child);
  void RecalcSize();
  void SetPos(int pos);
  int GetPos() const;
  void SetButtonSize(int pixels);
};
