# Tests of the entry lists, the name, staff and points cards and the honour
# certificates.
tavrix_add_gtest(report_lists_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lists_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/namecards_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/certificates_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/template_fallback_test.cpp
  LIBS report DataStore)
