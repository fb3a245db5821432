# The new-competition wizard, its pages, the region lists and the rule-set reader.
find_package(Qt6 REQUIRED COMPONENTS Test)
tavrix_add_gtest(eventsetup_wizard_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wizard/regions_rules_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/wizard/pages_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/wizard/wizard_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/wizard/new_group_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/wizard/set_results_test.cpp
  LIBS EventSetup MatchEdit DataStore platform Qt6::Widgets Qt6::Test SQLite::SQLite3 tavrix_qt_test_env)
