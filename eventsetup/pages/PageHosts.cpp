/*
 * Keeps one process-wide PageDialogs pointer, which it does not own, for pages without their own.
 */
#include "eventsetup/PageHosts.h"

namespace es {

namespace {
PageDialogs* g_dialogs = nullptr;
}

PageDialogs::~PageDialogs() = default;
WizardSheet::~WizardSheet() = default;

void SetDefaultPageDialogs(PageDialogs* dialogs) { g_dialogs = dialogs; }
PageDialogs* DefaultPageDialogs() { return g_dialogs; }

}  // namespace es
