/*
 * Replaces characters that have a meaning in markup. Working byte by byte leaves UTF-8 text
 * intact, since its multi-byte characters contain no ASCII bytes.
 */
#include "platform/markup.h"

namespace pf {

std::string EscapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Leaves ampersands and quotes alone and adds no entities.
std::string FullWidthBrackets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<') out += "\xEF\xBC\x9C";
    else if (c == '>') out += "\xEF\xBC\x9E";
    else out += c;
  }
  return out;
}

}  // namespace pf
