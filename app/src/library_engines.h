#pragma once
// The pairing engines of the engine library behind the match creation's seam.
#include <memory>

#include "match_creation.h"

std::unique_ptr<MatchEngines> CreateLibraryEngines();
