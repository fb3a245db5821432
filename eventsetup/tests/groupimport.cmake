# Copying groups between competition files.
find_package(SQLite3 REQUIRED)
tavrix_add_gtest(eventsetup_groupimport_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/groupimport/copy_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/groupimport/copy_whole_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/groupimport/manager_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/groupimport/manager_dialog_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/groupimport/load_dialog_test.cpp
  LIBS EventSetup MatchEdit DataStore WebPublish platform Qt6::Widgets SQLite::SQLite3 tavrix_qt_test_env)
# The platform fake and login answerer of the link's tests.
target_include_directories(eventsetup_groupimport_tests PRIVATE ${PROJECT_SOURCE_DIR}/webpublish/tests)
