#pragma once
// Driving the template designer, which a report dialog runs modally.
#include <QApplication>
#include <QTimer>
#include <functional>

#include "report/ReportDesignDlg.h"

namespace rptest {

// Runs `drive` on the designer that `open` shows modally, then closes it
// (unsaved edits are offered for saving as the user would be asked).
inline bool DriveDesigner(const std::function<void()>& open, const std::function<void(CReportDesignDlg&)>& drive) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<CReportDesignDlg*>(QApplication::activeModalWidget());
    if (!d) return;
    seen = true;
    drive(*d);
    d->close();
  });
  open();
  return seen;
}

}  // namespace rptest
