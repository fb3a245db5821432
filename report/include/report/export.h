/*
 * Defines the prefix that exports or imports the report library's symbols.
 */
#pragma once
#if defined(_WIN32)
#  ifdef RP_BUILDING
#    define RP_API __declspec(dllexport)
#  else
#    define RP_API __declspec(dllimport)
#  endif
#else
#  define RP_API __attribute__((visibility("default")))
#endif
