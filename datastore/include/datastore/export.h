/*
 * Makes marked symbols visible outside the library; on Windows, DS_BUILDING selects export over
 * import.
 */
#pragma once
#if defined(_WIN32)
#  ifdef DS_BUILDING
#    define DS_API __declspec(dllexport)
#  else
#    define DS_API __declspec(dllimport)
#  endif
#else
#  define DS_API __attribute__((visibility("default")))
#endif
