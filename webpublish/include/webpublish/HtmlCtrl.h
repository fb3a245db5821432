#pragma once
// Page controls of the platform link, in place of a static control of a
// dialog: CHtmlCtrl shows a page fetched from an address, CHTMLCtrl shows an
// HTML text, CHtmlDlg a dialog around such a text. Links whose address starts
// with "app:" are commands for the dialog, never followed.
#include <QDialog>
#include <QTextBrowser>
#include <string>

#include "webpublish/export.h"

// The command map of a page control: links "app:<prefix>..." post `id`.
// Only the first entry is consulted.
struct HTMLCMDMAP {
  const char* prefix;
  int id;
};

class WP_API CHtmlCtrl : public QTextBrowser {
  Q_OBJECT
 public:
  CHtmlCtrl();

  // Takes the place and the object name of the child named `id` of `parent`
  // (removed), then shows `address` ("about:blank" when empty). 0 when there
  // is no such child.
  int CreateFromStatic(unsigned id, QWidget* parent, const QString& address);
  void SetHideContextMenu(int hide);
  int GetHideContextMenu() const { return hideMenu_; }
  void SetCmdMap(const HTMLCMDMAP* map) { cmdMap_ = map; }
  // The text after the prefix of the last command.
  QString CommandArg() const { return arg_; }

  // Shows a page: a local file, an http(s) address fetched through the
  // network client, or a blank page.
  void Navigate(const QString& address);
  // False for "app:" addresses, which go to OnAppCmd instead.
  bool OnBeforeNavigate2(const QString& address);
  void OnAppCmd(const QString& text);

 signals:
  // Posted (queued) to whoever handles the page's commands, the parent dialog.
  void Command(int id);

 protected:
  QString start_;
  const HTMLCMDMAP* cmdMap_ = nullptr;
  int hideMenu_ = 0;
  QString arg_;

  bool replaceStatic(unsigned id, QWidget* parent);
};

class WP_API CHTMLCtrl : public CHtmlCtrl {
  Q_OBJECT
 public:
  CHTMLCtrl();
  int CreateFromStatic(unsigned id, QWidget* parent);
  // Shows the text (at once: the document is always ready here).
  bool SetNewHTMLContent(const QString& html, bool = false);
  // A page of the program's resources (":/name"); 0 when there is none.
  int LoadFromResource(const QString& name);
  bool ParseHTMLString(QString&) { return true; }
  QString GetFullName() const;
  QString GetType() const;
  QString GetLocationName() const;
  QString GetLocationURL() const;

 private:
  QString html_;
};

class WP_API CHtmlDlg : public QDialog {
  Q_OBJECT
 public:
  CHtmlDlg(const QString& html, QWidget* parent);
  int DoModal();
  CHTMLCtrl* Html() { return &html_; }

 private:
  CHTMLCtrl html_;
};
