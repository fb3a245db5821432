#pragma once
// COutbarView: the left pane of the main frame. Three collapsible groups of
// command items ("赛事信息管理", "报表中心", "系统工具") inside a pager, and the
// handler of every command they send: the checks each command makes, in
// order, then its action (commands.h) and what follows an OK.
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "commands.h"

class CMainFrame;
class CXTPagerCtrl;

class QToolButton;

class COutbarView : public QWidget {
  Q_OBJECT
 public:
  COutbarView(CMainFrame* frame, QWidget* parent = nullptr);

  // The groups as built: title and item command ids, in display order.
  struct Group {
    int titleId;
    std::vector<int> items;
  };
  static const std::vector<Group>& Groups();
  // The label of a command (its text in the command menu).
  static QString Label(int id);
  // The documents and reports of the 32826 popup, in menu order.
  static const std::vector<int>& AttachmentItems();
  // The file a document command opens, under the data folder; empty for others.
  static std::string DocumentFile(int id);
  // Opens a document command's form from the data folder (copied there from
  // the program's forms when missing); false, said in a message, when there
  // is none or nothing opens it.
  static bool OpenDocument(int id);

  QToolButton* Item(int id) const;
  QWidget* GroupHeader(int index) const;
  // The popup of 32826 while it is shown.
  QMenu* AttachmentMenu() const { return popup_; }
  // Greys the commands that have nothing to run.
  void UpdateItems();
  // Whether a command has its work in this build.
  static bool Available(int id);

 public slots:
  // Runs a command as its item would.
  void OnCommand(int id);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void build();
  bool checkOpen() const;
  bool checkUnlocked() const;
  bool checkStarted() const;
  void finishedWarning() const;
  CommandContext context();
  void showAttachments();

  CMainFrame* frame_;
  CXTPagerCtrl* pager_ = nullptr;
  QWidget* bar_ = nullptr;
  std::vector<QToolButton*> items_;
  std::vector<QWidget*> headers_;
  QPointer<QMenu> popup_;
};
