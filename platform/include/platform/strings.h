#pragma once
// The program's numbered string table. The simplified copy is the source; the
// traditional copy is generated from it at build time.
#include <string>

#include "platform/export.h"

namespace pf {

enum class Lang { Simplified, Traditional };

// The text of string `id` in the current language; empty when there is none.
PF_API const std::string& LoadStr(int id);
PF_API const std::string& LoadStr(int id, Lang lang);
// The language starts from TAVRIX_LANG ("zh_TW", "zh_HK", "traditional" or
// "hant" choose the traditional copy) and can be set by the program's setting.
PF_API void SetLanguage(Lang lang);
PF_API Lang GetLanguage();

}  // namespace pf
