#pragma once
// The platform wizards' sheet: pages in order, no Help button, and a Cancel
// or close box that asks before the wizard goes away. Finish ends the run
// with IDWIZFINISH.
#include <QWizard>
#include <string>

#include "webpublish/export.h"

inline constexpr int IDWIZFINISH = 12325;

class WP_API CWizardSheet : public QWizard {
  Q_OBJECT
 public:
  // `confirm` is the question Cancel asks ("温馨提示" over it).
  CWizardSheet(const QString& caption, std::string confirm, QWidget* parent);
  // IDWIZFINISH after Finish, else IDCANCEL.
  int DoModal();

 public slots:
  void reject() override;

 private:
  std::string confirm_;
};
