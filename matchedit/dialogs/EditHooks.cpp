#include "matchedit/EditHooks.h"
#include "matchedit/HelpWindow.h"

#include <QFileDialog>
#include <QStringList>

#include "matchedit/ResultDialogs.h"
#include "platform/folders.h"
#include "platform/strings.h"

// WordDocument.cpp
std::unique_ptr<IWordDocument> StartWrittenDocument(const std::string& title);

namespace {

// "name|patterns|name|patterns||" -> "name (patterns);;name (patterns)".
QString QtFilter(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].trimmed().isEmpty()) continue;
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    out << parts[i].trimmed() + " (" + patterns + ")";
  }
  return out.join(";;");
}

DataEditHooks& Current() {
  static DataEditHooks hooks = DefaultEditHooks();
  return hooks;
}

}  // namespace

DataEditHooks DefaultEditHooks() {
  DataEditHooks h;
  h.chooseOpenFile = [](QWidget* parent, const std::string& filter, const std::string& defExt) {
    QFileDialog dlg(parent, QString(), QString(), QtFilter(filter));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QString::fromStdString(defExt));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::string();
    return dlg.selectedFiles().first().toStdString();
  };
  h.chooseFolder = [](QWidget* parent, const std::string& title, const std::string& start) {
    return QFileDialog::getExistingDirectory(parent, QString::fromStdString(title),
                                             QString::fromStdString(start))
        .toStdString();
  };
  // The program's help window at the topic.
  h.openHelp = [](const std::string& helpFile, unsigned long context) { help::ShowTopic(helpFile, context); };
  // The result keys are edited in the library's own dialog.
  h.editResultHotKeys = [](ResultsInputHotKey& keys, QWidget* parent) {
    CResultsInputKey dlg(&keys, parent);
    return dlg.exec() == QDialog::Accepted;
  };
  // Pages go into a .docx document of the data folder, named after the
  // page's caption (the QR-code page is the one user).
  h.startWordDocument = [] { return StartWrittenDocument(pf::LoadStr(64492)); };
  return h;
}

DataEditHooks& EditHooks() { return Current(); }

DataEditHooks SetEditHooks(DataEditHooks h) {
  DataEditHooks old = std::move(Current());
  Current() = std::move(h);
  return old;
}
