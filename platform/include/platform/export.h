/*
 * Defines PF_API, the mark that makes a symbol visible across library boundaries.
 */
#pragma once
#if defined(_WIN32)
#  ifdef PF_BUILDING
#    define PF_API __declspec(dllexport)
#  else
#    define PF_API __declspec(dllimport)
#  endif
#else
#  define PF_API __attribute__((visibility("default")))
#endif
