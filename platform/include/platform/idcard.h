#pragma once
// The check of an 18-character resident identity number, used by the roster
// views and by the platform link's payloads.
#include <string>

#include "platform/export.h"

// True when `idNumber` (blanks around it ignored) has 17 digits and the right
// check character ('x' counts as 'X').
PF_API bool IsValidIdCard(const std::string& idNumber);
