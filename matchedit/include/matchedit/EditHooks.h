#pragma once
// What the data-editing dialogs reach outside themselves: file and folder
// choosers, the help file, the result hot-key editor and the word processor.
// The program leaves the defaults (Qt's dialogs, the system browser) or
// installs its own; tests install scripted ones. A hook left empty means the
// service is not there: a chooser gives nothing, the hot-key button is greyed,
// no document is written.
#include <functional>
#include <memory>
#include <string>

#include "matchedit/export.h"
#include "matchedit/records.h"

class QWidget;

// A document opened in the word processor, as the QR-code page writes it.
class IWordDocument {
 public:
  virtual ~IWordDocument() = default;
  virtual void SetFont(const std::string& name, float size) = 0;
  virtual void FormatParagraph() = 0;
  virtual void TypeText(const std::string& text) = 0;
  virtual void TypeParagraph() = 0;
  virtual bool InsertPicture(const std::string& address) = 0;
};

struct DataEditHooks {
  // An existing file to open; `filter` is in the "name|patterns|...||" form.
  // Empty when the user cancels.
  std::function<std::string(QWidget* parent, const std::string& filter, const std::string& defExt)>
      chooseOpenFile;
  // A folder, starting at `start`. Empty when the user cancels.
  std::function<std::string(QWidget* parent, const std::string& title, const std::string& start)>
      chooseFolder;
  // Opens the help file at a topic.
  std::function<void(const std::string& helpFile, unsigned long context)> openHelp;
  // The result hot-key dialog on a copy of the keys: true on OK.
  std::function<bool(ResultsInputHotKey& keys, QWidget* parent)> editResultHotKeys;
  // Starts the word processor with a new document; null when it cannot start.
  std::function<std::unique_ptr<IWordDocument>()> startWordDocument;
};

// The hooks in use; the defaults cover the choosers, the help file, the
// hot-key editor and the written documents.
ME_API DataEditHooks& EditHooks();
// Installs `h`; returns the hooks that were in use.
ME_API DataEditHooks SetEditHooks(DataEditHooks h);
// The hooks that come with the library.
ME_API DataEditHooks DefaultEditHooks();
