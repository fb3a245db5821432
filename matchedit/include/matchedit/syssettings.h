#pragma once
// The per-user settings that the system-parameter dialog edits, as they are
// stored in "qorl.ini": one reader of the hot keys, one writer for the data
// manager and the dialog, and the stored form of the lock password.
#include <string>

#include "matchedit/export.h"
#include "matchedit/records.h"

namespace pf {
class ProfileFile;
}

// The values written to "qorl.ini" by the settings dialog.
struct SysSettingsValues {
  std::string PassWd;  // the lock password in its stored form
  int EditScore = 1;
  int EditSeat = 1;
  int ResultShow = 0;
  int NumberShow = 0;
  std::string ReportSavePath;
  ResultsInputHotKey HotKey;
};

// [RESULTSINPUTHOTKEY]: each missing key keeps the value in `keys`.
ME_API void ReadResultHotKeys(const pf::ProfileFile& ini, ResultsInputHotKey& keys);

// Writes, in this order, [SysParameter] PairBoardUpdta (only when
// `pairBoardUpdta` is 0 or 1), PassWd, EditScore, EditSeat, ResultShow,
// NumberShow, ReportSavePath, then the twelve [RESULTSINPUTHOTKEY] keys, in
// one write of the file. A password not yet in its stored form is stored as
// its digest, never as it is. False when the file cannot be written (it stays
// as it was; `err` says why).
ME_API bool WriteSysSettings(const std::string& file, int pairBoardUpdta, const SysSettingsValues& v,
                             std::string* err = nullptr);

// The lock password's stored form (a salted one-way digest) for a value found
// in the settings: a digest stays as it is; a value encrypted by earlier
// versions, or plain text, becomes the digest of its text.
ME_API std::string LockPasswordStoredForm(const std::string& value);

// True when `typed` is the password of `stored` (either form above).
ME_API bool LockPasswordMatches(const std::string& typed, const std::string& stored);
