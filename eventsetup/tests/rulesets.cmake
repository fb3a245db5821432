# Rule sets, their manager and the option dialogs of the settings pages.
find_package(Qt6 REQUIRED COMPONENTS Test)
tavrix_add_gtest(eventsetup_rulesets_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/rulesets/store_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/rulesets/scheme_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/rulesets/options_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/rulesets/designer_test.cpp
  LIBS EventSetup MatchEdit DataStore platform Qt6::Widgets Qt6::Test tavrix_qt_test_env)
