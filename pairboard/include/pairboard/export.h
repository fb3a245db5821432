/*
 * Makes PB_API export symbols when PAIRBOARD_BUILDING is defined, and import them in other Windows
 * builds.
 */
#pragma once
#if defined(_WIN32)
#  ifdef PAIRBOARD_BUILDING
#    define PB_API __declspec(dllexport)
#  else
#    define PB_API __declspec(dllimport)
#  endif
#else
#  define PB_API __attribute__((visibility("default")))
#endif
