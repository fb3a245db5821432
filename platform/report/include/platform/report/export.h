/*
 * Exports or imports the symbols marked PFR_API, by platform and build.
 */
#pragma once
#if defined(_WIN32)
#  ifdef PFR_BUILDING
#    define PFR_API __declspec(dllexport)
#  else
#    define PFR_API __declspec(dllimport)
#  endif
#else
/* Holds even under -fvisibility=hidden. */
#  define PFR_API __attribute__((visibility("default")))
#endif
