#pragma once
// The platform's addresses are settings of the installation, never code: the
// [Platform] section of "deploy.ini" in the program folder. Request paths are
// appended to them.
#include <string>

#include "webpublish/export.h"

namespace wp {

// The value of `key` in deploy.ini's [Platform] section, without a trailing
// '/'; empty when the setting is missing.
WP_API std::string EndpointBase(const char* key);

// The pairing-software API (the envelope requests).
inline std::string PairingApiBase() { return EndpointBase("PairingApiBase"); }
// The data-center API (bearer token).
inline std::string DataCenterApiBase() { return EndpointBase("DataCenterApiBase"); }
// The platform's web site, for pages opened in the browser.
inline std::string PlatformSiteBase() { return EndpointBase("PlatformSiteBase"); }
// The online-board service.
inline std::string MobileSiteBase() { return EndpointBase("MobileSiteBase"); }

}  // namespace wp
