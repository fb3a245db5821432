#pragma once
// Helpers of the rule-set tests: the user's store in the test data folder,
// widgets by object name.
#include <QAbstractButton>
#include <QWidget>
#include <string>

#include "eventsetup/PageState.h"
#include "eventsetup/RuleSetStore.h"
#include "platform/folders.h"
#include "test_support.h"

namespace rt {

template <typename W = QWidget>
W* Ctl(QWidget* w, int id) {
  return w->findChild<W*>(QString::fromStdString(es::ControlName(id)));
}
template <typename W = QWidget>
W* Ctl(QWidget* w, const std::string& name) {
  return w->findChild<W*>(QString::fromStdString(name));
}
inline void Click(QWidget* w, int id) { Ctl<QAbstractButton>(w, id)->click(); }

inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  pf::ReadWholeFile(path, bytes);
  return bytes;
}
inline void WriteStore(const std::string& text) {
  ASSERT_TRUE(pf::WriteFileAtomic(es::RuleSetStorePath(), text));
}
inline std::string StoreBytes() { return ReadBytes(es::RuleSetStorePath()); }

}  // namespace rt
