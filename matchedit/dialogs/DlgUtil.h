#pragma once
// Small helpers shared by the data-editing dialogs: texts from the string
// table, controls named by their ids, and the checks a dialog makes when it
// reads a number from an edit field.
#include <QString>
#include <string>

class QAbstractButton;
class QBoxLayout;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace dlg {

QString Str(int id);
inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }
// Trims blanks (and full-width blanks) on both ends.
std::string Trimmed(const QString& s);

// Names a control by its id, so tests and style sheets find it.
template <class W>
W* Named(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}
QPushButton* Button(QWidget* parent, int id, const QString& text);
QLabel* Label(QWidget* parent, int id, const QString& text);
// A row of OK (id 1, the default) and Cancel (id 2) at the end of `layout`,
// after `extra` (a help button) when given.
void AddOkCancel(QDialog* d, QBoxLayout* layout, QWidget* extra = nullptr);

// Reads an integer from `edit` in [lo, hi]; otherwise shows the standard
// range message, selects the field and returns false.
bool ReadInt(QLineEdit* edit, int lo, int hi, int& out);
// Reads a decimal number (locale-free); otherwise shows the standard message.
bool ReadFloat(QLineEdit* edit, float& out);
// "%g" of a value, locale-free.
QString Num(double v);

// Opens the program's help file at a topic through the help hook.
void OpenHelp(unsigned long context);

}  // namespace dlg
