/*
 * Defines NC_API, the marker for names visible outside the library.
 */
#pragma once
#if defined(_WIN32)
#  ifdef NC_BUILDING
#    define NC_API __declspec(dllexport)
#  else
#    define NC_API __declspec(dllimport)
#  endif
#else
#  define NC_API __attribute__((visibility("default")))
#endif
