/*
 * Exports or imports whatever is marked ME_API, per platform.
 */
#pragma once
#if defined(_WIN32)
#  ifdef MATCHEDIT_BUILDING
#    define ME_API __declspec(dllexport)
#  else
#    define ME_API __declspec(dllimport)
#  endif
#else
/* Holds even under -fvisibility=hidden. */
#  define ME_API __attribute__((visibility("default")))
#endif
