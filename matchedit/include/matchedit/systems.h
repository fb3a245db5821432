#pragma once
// How the program names a group's competition system: one text for the group
// manager, the group chooser and the programme booklet.
#include <string>

#include "matchedit/export.h"

struct fGroup;

// "积分编排制", "双败淘汰赛", "单循环制-团赛(定台制)", "单循环制-双局制", ...
ME_API std::string GroupSystemName(const fGroup& g);
// Single and double knockout: places come from the bracket, not from points.
ME_API bool IsKnockoutSystem(const fGroup& g);
