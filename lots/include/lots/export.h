/*
 * Symbols stay visible outside the library only while BALLOT_BUILDING is defined.
 */
#pragma once
#if defined(BALLOT_BUILDING)
#  define BALLOT_API __attribute__((visibility("default")))
#else
#  define BALLOT_API
#endif
