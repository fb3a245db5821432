# The round schedule page on a real competition file.
find_package(Qt6 REQUIRED COMPONENTS Test)
tavrix_add_gtest(eventsetup_eventinfo_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/eventinfo/schedule_test.cpp
  LIBS EventSetup MatchEdit DataStore platform Qt6::Widgets Qt6::Test SQLite::SQLite3 tavrix_qt_test_env)

# The competition-information dialog and the save of the competition record.
tavrix_add_gtest(eventsetup_compete_info_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/eventinfo/compete_info_test.cpp
  LIBS EventSetup MatchEdit DataStore platform Qt6::Widgets Qt6::Test SQLite::SQLite3 tavrix_qt_test_env)
