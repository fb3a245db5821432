#pragma once
// Key codes as the settings file stores them (the classic virtual-key
// numbers, with the hot-key control's modifier flags 1 Shift, 2 Ctrl, 4 Alt)
// turned into Qt keys. One table for every dialog that binds a stored key.
// Header-only: only code that already uses Qt includes it.
#include <QKeySequence>
#include <Qt>

namespace pf {

// The Qt key of a virtual-key code, or 0 when the code has none. Keypad keys
// give the plain key; VirtualKeyIsKeypad tells them apart.
inline int VirtualKeyToQtKey(int vk) {
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
  if (vk >= 0x60 && vk <= 0x69) return Qt::Key_0 + (vk - 0x60);  // keypad digits
  if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);  // F1..F24
  struct Pair {
    int vk;
    int key;
  };
  static constexpr Pair kTable[] = {
      {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},      {0x0D, Qt::Key_Return},
      {0x13, Qt::Key_Pause},     {0x14, Qt::Key_CapsLock}, {0x1B, Qt::Key_Escape},
      {0x20, Qt::Key_Space},     {0x21, Qt::Key_PageUp},   {0x22, Qt::Key_PageDown},
      {0x23, Qt::Key_End},       {0x24, Qt::Key_Home},     {0x25, Qt::Key_Left},
      {0x26, Qt::Key_Up},        {0x27, Qt::Key_Right},    {0x28, Qt::Key_Down},
      {0x2C, Qt::Key_Print},     {0x2D, Qt::Key_Insert},   {0x2E, Qt::Key_Delete},
      {0x6A, Qt::Key_Asterisk},  {0x6B, Qt::Key_Plus},     {0x6D, Qt::Key_Minus},
      {0x6E, Qt::Key_Period},    {0x6F, Qt::Key_Slash},    {0x90, Qt::Key_NumLock},
      {0x91, Qt::Key_ScrollLock}, {0xBA, Qt::Key_Semicolon}, {0xBB, Qt::Key_Equal},
      {0xBC, Qt::Key_Comma},     {0xBD, Qt::Key_Minus},    {0xBE, Qt::Key_Period},
      {0xBF, Qt::Key_Slash},     {0xC0, Qt::Key_QuoteLeft}, {0xDB, Qt::Key_BracketLeft},
      {0xDC, Qt::Key_Backslash}, {0xDD, Qt::Key_BracketRight}, {0xDE, Qt::Key_Apostrophe},
  };
  for (const Pair& p : kTable)
    if (p.vk == vk) return p.key;
  return 0;
}

inline bool VirtualKeyIsKeypad(int vk) { return vk >= 0x60 && vk <= 0x6F; }

// The shortcut of a stored key and modifier set; empty when the key is unknown.
inline QKeySequence HotKeySequence(int vk, int modifiers) {
  const int key = VirtualKeyToQtKey(vk);
  if (!key) return {};
  Qt::KeyboardModifiers m;
  if (modifiers & 1) m |= Qt::ShiftModifier;
  if (modifiers & 2) m |= Qt::ControlModifier;
  if (modifiers & 4) m |= Qt::AltModifier;
  if (VirtualKeyIsKeypad(vk)) m |= Qt::KeypadModifier;
  return QKeySequence(QKeyCombination(m, static_cast<Qt::Key>(key)));
}

}  // namespace pf
