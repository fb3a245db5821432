#pragma once
// The platform's store of competition backups, as the start page and the
// competition chooser list, restore and delete them.
#include <memory>

#include "eventsetup/SelectionHooks.h"

class CWebRequest;

// A store over the program's request object (which must outlive it).
std::shared_ptr<es::CloudBackupStore> MakePlatformCloudStore(CWebRequest& web);
