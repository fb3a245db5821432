/*
 * Makes SUM_API export symbols on Windows when SUM_BUILDING is defined, import them otherwise.
 */
#pragma once
#if defined(_WIN32)
#ifdef SUM_BUILDING
#define SUM_API __declspec(dllexport)
#else
#define SUM_API __declspec(dllimport)
#endif
#else
#define SUM_API __attribute__((visibility("default")))
#endif
