/*
 * Defines the macro that marks symbols the shared library exports.
 */
#pragma once
#if defined(_WIN32)
#  ifdef RI_BUILDING
#    define RI_API __declspec(dllexport)
#  else
#    define RI_API __declspec(dllimport)
#  endif
#else
#  define RI_API __attribute__((visibility("default")))
#endif
