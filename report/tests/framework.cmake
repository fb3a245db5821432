# Tests of the report framework: helpers, the facade and its sheets, the
# table-number cards, the designer, the member filter, the template library.
find_package(Qt6 REQUIRED COMPONENTS Test)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
tavrix_add_gtest(report_framework_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/helpers_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/cards_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/sheets_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dialogs_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/designer_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/help_captions_test.cpp
  LIBS report Qt6::Test PkgConfig::HTTPLIB)
if(TARGET report_framework_tests)
  # The netclient tests' local HTTP server stands in for the template library.
  target_include_directories(report_framework_tests PRIVATE ${PROJECT_SOURCE_DIR}/netclient/tests)
endif()
