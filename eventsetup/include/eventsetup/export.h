#pragma once
// Symbols of the EventSetup library that other modules use.
#if defined(_WIN32)
#  ifdef EVENTSETUP_BUILDING
#    define ES_API __declspec(dllexport)
#  else
#    define ES_API __declspec(dllimport)
#  endif
#else
#  define ES_API __attribute__((visibility("default")))
#endif
