/*
 * Exports symbols when WP_BUILDING is defined on Windows, otherwise imports them.
 */
#pragma once
#if defined(_WIN32)
#  ifdef WP_BUILDING
#    define WP_API __declspec(dllexport)
#  else
#    define WP_API __declspec(dllimport)
#  endif
#else
#  define WP_API __attribute__((visibility("default")))
#endif
