/*
 * Gives exported symbols default visibility while the library itself is built.
 */
#pragma once
#if defined(BOARDLINK_BUILDING)
#  define BL_API __attribute__((visibility("default")))
#else
#  define BL_API
#endif
