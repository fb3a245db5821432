/*
 * Defines the service interface's virtual destructor once, out of line.
 */
#include "competition_service.h"

CompetitionService::~CompetitionService() = default;
