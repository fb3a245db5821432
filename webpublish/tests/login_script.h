#pragma once
// Answers the login dialogs that open while it lives: types an account and a
// password and presses OK, or presses Cancel.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <string>

class LoginAnswerer {
 public:
  LoginAnswerer(std::string account, std::string password, bool ok = true)
      : account_(std::move(account)), password_(std::move(password)), ok_(ok) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
  }
  int Seen() const { return seen_; }
  // The account the dialog proposed when it opened.
  const std::string& Proposed() const { return proposed_; }

 private:
  void Poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != "CWebLogin" || !w->isVisible()) continue;
      ++seen_;
      auto* account = w->findChild<QLineEdit*>("1017");
      proposed_ = account->text().toStdString();
      if (!account->isReadOnly()) account->setText(QString::fromStdString(account_));
      w->findChild<QLineEdit*>("1211")->setText(QString::fromStdString(password_));
      w->findChild<QPushButton*>(ok_ ? "1" : "2")->click();
    }
  }

  QTimer timer_;
  std::string account_, password_;
  bool ok_;
  int seen_ = 0;
  std::string proposed_;
};
