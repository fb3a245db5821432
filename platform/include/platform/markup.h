#pragma once
// Text placed in HTML or XML (web pages, SVG drawings, documents).
#include <string>
#include <string_view>

#include "platform/export.h"

namespace pf {

// `text` with the characters markup gives a meaning written as references
// (& < > " '), so that it reads as plain text inside elements and quoted
// attributes alike.
PF_API std::string EscapeMarkup(std::string_view text);

// `text` with its angle brackets in their full-width forms (＜ ＞), for
// markup cells of records whose own syntax takes "&" or ";" apart, so that
// references are no way out: the name reads the same and is never a tag.
PF_API std::string FullWidthBrackets(std::string_view text);

}  // namespace pf
