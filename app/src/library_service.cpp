// The competition service over the system's libraries.
#include <memory>

#include "null_service.h"

std::unique_ptr<CompetitionService> CreateLibraryService() {
  return std::make_unique<NullCompetitionService>();
}
