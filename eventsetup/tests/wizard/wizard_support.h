#pragma once
// Helpers of the wizard tests: widgets by object name, the data folder's
// fixture files, and SQLite reads of a created file.
#include <sqlite3.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QWidget>
#include <string>

#include "eventsetup/PageState.h"
#include "platform/folders.h"
#include "test_support.h"

namespace wt {

template <typename W = QWidget>
W* Ctl(QWidget* page, int id) {
  return page->findChild<W*>(QString::fromStdString(es::ControlName(id)));
}
inline void Type(QWidget* page, int id, const std::string& text) {
  Ctl<QLineEdit>(page, id)->setText(QString::fromStdString(text));
}
inline std::string Text(QWidget* page, int id) { return Ctl<QLineEdit>(page, id)->text().toStdString(); }
inline void Choose(QWidget* page, int id, int index) { Ctl<QComboBox>(page, id)->setCurrentIndex(index); }
inline void Click(QWidget* page, int id) { Ctl<QAbstractButton>(page, id)->click(); }
// Hidden or shown as the page sets it (the page itself need not be on screen).
inline bool Shown(QWidget* page, int id) { return !Ctl(page, id)->isHidden(); }

inline void WriteData(const std::string& name, const std::string& bytes) {
  ASSERT_TRUE(pf::WriteFileAtomic(pf::JoinPath(GetDocumentsDir(), name), bytes));
}
inline void RemoveData(const std::string& name) {
  std::remove(pf::JoinPath(GetDocumentsDir(), name).c_str());
}

// Region lists: two provinces, their cities and counties; CRLF lines and a
// last line without its LF.
inline void WriteRegions() {
  WriteData("Province.ini", "12,x,北京,0\n13,x,天津,0\r\n");
  WriteData("City.ini", "101,x,北京市,12\r\n201,x,天津市,13\n");
  WriteData("County.ini", "1001,x,东城区,101\n1002,x,西城区,101\n2001,x,和平区,201");
}

// One statement's first value, read by SQLite itself.
struct Sql {
  sqlite3* db = nullptr;
  explicit Sql(const std::string& path) { sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr); }
  ~Sql() { sqlite3_close(db); }
  std::string Text(const std::string& q) {
    sqlite3_stmt* st = nullptr;
    std::string out = "<none>";
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      out = t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(st);
    return out;
  }
  long long Int(const std::string& q) {
    std::string t = Text(q);
    return t == "<none>" ? -999 : std::stoll(t);
  }
};

}  // namespace wt
