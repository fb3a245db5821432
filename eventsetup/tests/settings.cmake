# Settings facade and the group-settings pages.
find_package(Qt6 REQUIRED COMPONENTS Test)
tavrix_add_gtest(eventsetup_settings_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/settings/facade_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/settings/tiebreaks_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/settings/match_method_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/settings/ranking_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/settings/pages_widget_test.cpp
  LIBS EventSetup MatchEdit DataStore Qt6::Widgets Qt6::Test)
