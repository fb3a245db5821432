#pragma once
// Driving the data-editing dialogs offscreen: each test says beforehand what
// to do once the next modal dialog is open, then calls the facade.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>

#include "platform/qt_translations.h"
#include "platform/strings.h"
#include "test_support.h"

namespace dt {

inline QApplication& App() {
  static int argc = 1;
  static char arg0[] = "dialogs_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = [] {
    auto* made = new QApplication(argc, argv);
    pf::InstallQtTranslations(made);
    return made;
  }();
  return *a;
}

// Runs `drive` on the next modal dialog once it is open (inside its loop). A
// dialog the drive leaves open is cancelled after a while, so a failed check
// cannot hang the test.
template <class D = QDialog>
void WhenOpen(std::function<void(D*)> drive) {
  QTimer::singleShot(0, [drive] {
    auto* w = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!w) {
      ADD_FAILURE() << "no dialog of the expected kind is open";
      if (auto* any = qobject_cast<QDialog*>(QApplication::activeModalWidget())) any->reject();
      return;
    }
    QPointer<QDialog> guard(w);
    drive(w);
    QTimer::singleShot(5000, [guard] {
      if (guard && guard->isVisible()) {
        ADD_FAILURE() << "dialog left open";
        guard->reject();
      }
    });
  });
}

template <class W = QWidget>
W* Find(QWidget* dlg, int id) {
  W* w = dlg->findChild<W*>(QString::number(id));
  EXPECT_NE(w, nullptr) << "control " << id;
  return w;
}

inline void Click(QWidget* dlg, int id) {
  if (auto* b = Find<QAbstractButton>(dlg, id)) b->click();
}

inline void SetText(QWidget* dlg, int id, const std::string& text) {
  QWidget* w = Find<QWidget>(dlg, id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(QString::fromStdString(text));
  else if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentText(QString::fromStdString(text));
  else ADD_FAILURE() << "control " << id << " takes no text";
}

inline std::string Text(QWidget* dlg, int id) {
  QWidget* w = Find<QWidget>(dlg, id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
  return w ? w->property("text").toString().toStdString() : std::string();
}

// Types `text` key by key, as a user would.
inline void Type(QWidget* w, const QString& text) {
  w->setFocus();
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

// Texts of the message boxes shown so far.
inline std::vector<std::string> Shown() {
  std::vector<std::string> out;
  for (const auto& m : pf::test::Ui()->Messages()) out.push_back(m.text);
  return out;
}

inline int CountShown(const std::string& text) {
  int n = 0;
  for (const auto& s : Shown()) n += s == text;
  return n;
}

}  // namespace dt
