#pragma once
// CWebLogin: the platform login dialog. The clear password exists only while
// the dialog is open; the caller reads the account and the digest.
#include <QDialog>
#include <string>

#include "webpublish/export.h"

class QLabel;
class QLineEdit;

class WP_API CWebLogin : public QDialog {
  Q_OBJECT
 public:
  // With `lock` a known account name cannot be changed.
  CWebLogin(int lock, QWidget* parent);

  // Before DoModal: the proposed account (empty: the remembered login name).
  void SetAccount(const std::string& account);
  int DoModal();

  std::string Account() const;
  // MD5 of the typed password (of the empty text when none was typed).
  std::string Digest() const;

 public slots:
  // The register link: asks the platform for its check number and opens the
  // registration page with it.
  void OnRegister();
  void OnResetPassword();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  int lock_ = 0;
  QLineEdit* account_ = nullptr;
  QLineEdit* password_ = nullptr;
};
