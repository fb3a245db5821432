// Small text helpers shared by the data manager and the data-editing dialogs.
#include <cctype>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/format.h"

namespace {

// Key names as a US keyboard layout reports them, by Windows virtual-key
// code. Navigation keys (33-40, 45, 46) are the editing block's keys, not the
// keypad's, as the extended scan code selects them.
const char* BaseKeyName(unsigned int k) {
  switch (k) {
    case 8: return "BACKSPACE";
    case 9: return "TAB";
    case 12: return "NUM 5";
    case 13: return "ENTER";
    case 16: return "SHIFT";
    case 17: return "CTRL";
    case 18: return "ALT";
    case 19: return "PAUSE";
    case 20: return "CAPS LOCK";
    case 27: return "ESC";
    case 32: return "SPACE";
    case 33: return "PAGE UP";
    case 34: return "PAGE DOWN";
    case 35: return "END";
    case 36: return "HOME";
    case 37: return "LEFT";
    case 38: return "UP";
    case 39: return "RIGHT";
    case 40: return "DOWN";
    case 44: return "PRNT SCRN";
    case 45: return "INSERT";
    case 46: return "DELETE";
    case 106: return "NUM *";
    case 107: return "NUM +";
    case 109: return "NUM -";
    case 110: return "NUM DEL";
    case 111: return "NUM /";
    case 144: return "NUM LOCK";
    case 145: return "SCROLL LOCK";
    case 186: return ";";
    case 187: return "=";
    case 188: return ",";
    case 189: return "-";
    case 190: return ".";
    case 191: return "/";
    case 192: return "`";
    case 219: return "[";
    case 220: return "\\";
    case 221: return "]";
    case 222: return "'";
    default: return nullptr;
  }
}

}  // namespace

std::string GetKeyNameTextOf(unsigned int k) {
  std::string name;
  if ((k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z')) {
    name.assign(1, static_cast<char>(k));
  } else if (k >= 96 && k <= 105) {
    name = pf::Format("NUM %u", k - 96);
  } else if (k >= 112 && k <= 135) {
    name = pf::Format("F%u", k - 111);
  } else if (const char* n = BaseKeyName(k)) {
    name = n;
  }
  // Names come in capitals; only the first character stays capital. A name
  // starting with a multi-byte character keeps that character whole.
  if (name.size() > 1) {
    size_t first = 1;
    if (static_cast<unsigned char>(name[0]) >= 0x80) {
      while (first < name.size() && (static_cast<unsigned char>(name[first]) & 0xC0) == 0x80) ++first;
    }
    for (size_t i = first; i < name.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(name[i]);
      if (c < 0x80) name[i] = static_cast<char>(std::tolower(c));
    }
  }
  return name;
}

std::string GetHotKeyText(unsigned short keyCode, unsigned short modifiers) {
  std::string text;
  if (modifiers & 2) text += "Ctrl+";
  if (modifiers & 4) text += "Alt+";
  if (modifiers & 1) text += "Shift+";
  return text + GetKeyNameTextOf(keyCode);
}

std::string SqlQuoteStr(const std::string& text) { return CDateBise::StrRemov(text); }
