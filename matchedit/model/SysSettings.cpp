/*
 * Writes the program settings to a profile file, reads the result-entry hot keys from one and
 * handles the stored form of the lock password. Hot keys are read and written through one table,
 * which keeps the key names the same in both directions. Passwords are stored as digests, while
 * values in the older form are still understood when compared or saved again.
 */
#include "matchedit/syssettings.h"

#include "platform/format.h"
#include "platform/password.h"
#include "platform/profile.h"
#include "platform/secret.h"

namespace {

constexpr const char* kSys = "SysParameter";
constexpr const char* kHotKeys = "RESULTSINPUTHOTKEY";

struct HotKeyField {
  const char* key;
  short ResultsInputHotKey::*member;
};
// Pairs each profile key with its member, so a new hot key needs one row here and no change to the
// loops.
const HotKeyField kHotKeyFields[] = {
    {"iSuccess_KeyCode", &ResultsInputHotKey::iSuccess_KeyCode},
    {"iSuccess_Modi", &ResultsInputHotKey::iSuccess_Modi},
    {"iLost_KeyCode", &ResultsInputHotKey::iLost_KeyCode},
    {"iLost_Modi", &ResultsInputHotKey::iLost_Modi},
    {"iDeuce_KeyCode", &ResultsInputHotKey::iDeuce_KeyCode},
    {"iDeuce_Modi", &ResultsInputHotKey::iDeuce_Modi},
    {"iForfeiteds_KeyCode", &ResultsInputHotKey::iForfeiteds_KeyCode},
    {"iForfeiteds_Modi", &ResultsInputHotKey::iForfeiteds_Modi},
    {"ixForfeited_KeyCode", &ResultsInputHotKey::ixForfeited_KeyCode},
    {"ixForfeited_Modi", &ResultsInputHotKey::ixForfeited_Modi},
    {"ihForfeited_KeyCode", &ResultsInputHotKey::ihForfeited_KeyCode},
    {"ihForfeited_Modi", &ResultsInputHotKey::ihForfeited_Modi},
};

}  // namespace

void ReadResultHotKeys(const pf::ProfileFile& ini, ResultsInputHotKey& keys) {
  // The present value is the fallback, so the caller fills keys with its defaults beforehand.
  for (const HotKeyField& f : kHotKeyFields)
    keys.*f.member = static_cast<short>(ini.GetInt(kHotKeys, f.key, keys.*f.member));
}

bool WriteSysSettings(const std::string& file, int pairBoardUpdta, const SysSettingsValues& v,
                      std::string* err) {
  // Done before the file is touched: without a digest the function returns and the old settings
  // remain.
  std::string passWd = LockPasswordStoredForm(v.PassWd);
  if (passWd.empty()) {
    if (err) *err = "no random salt for the password digest";
    return false;
  }
  pf::ProfileFile ini;
  // Loaded first so that entries not set below are carried over into the saved file.
  ini.Load(file);
  // A value other than 0 or 1 leaves the stored entry as it is.
  if (pairBoardUpdta == 0 || pairBoardUpdta == 1) ini.Set(kSys, "PairBoardUpdta", pairBoardUpdta ? "1" : "0");
  ini.Set(kSys, "PassWd", passWd);
  ini.Set(kSys, "EditScore", v.EditScore ? "1" : "0");
  ini.Set(kSys, "EditSeat", v.EditSeat ? "1" : "0");
  ini.Set(kSys, "ResultShow", pf::Format("%d", v.ResultShow));
  ini.Set(kSys, "NumberShow", pf::Format("%d", v.NumberShow));
  ini.Set(kSys, "ReportSavePath", v.ReportSavePath);
  for (const HotKeyField& f : kHotKeyFields) ini.Set(kHotKeys, f.key, pf::Format("%d", v.HotKey.*f.member));
  return ini.Save(file, err);
}

std::string LockPasswordStoredForm(const std::string& value) {
  // A digest passes through unchanged; digesting it again would make the real password stop
  // matching.
  if (pf::IsPasswordDigest(value)) return value;
  return pf::MakePasswordDigest(pf::ReadSecretSetting(value));
}

bool LockPasswordMatches(const std::string& typed, const std::string& stored) {
  if (pf::IsPasswordDigest(stored)) return pf::CheckPasswordDigest(typed, stored);
  // A value of an earlier version: compared without an early exit.
  const std::string plain = pf::ReadSecretSetting(stored);
  // The loop indexes typed by the length of plain, so the sizes must agree first.
  if (plain.size() != typed.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < plain.size(); ++i) diff |= static_cast<unsigned char>(plain[i] ^ typed[i]);
  return diff == 0;
}
