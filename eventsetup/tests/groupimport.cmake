# Copying groups between competition files.
find_package(SQLite3 REQUIRED)
tavrix_add_gtest(eventsetup_groupimport_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/groupimport/copy_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/groupimport/manager_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/groupimport/manager_dialog_test.cpp
  LIBS EventSetup MatchEdit DataStore platform Qt6::Widgets SQLite::SQLite3 tavrix_qt_test_env)
