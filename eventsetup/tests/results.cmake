# Tests of results entry: rows, entry, write-back, card levels, read-back, the dialog.
tavrix_add_gtest(eventsetup_results_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/results/test_results_rows.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/results/test_results_speech.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/results/test_results_dialog.cpp
  LIBS EventSetup MatchEdit DataStore platform Qt6::Widgets tavrix_qt_test_env)

# Referee-terminal results: applying them, the audit dialog, the detail data.
tavrix_add_gtest(eventsetup_referee_sync_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/results/test_referee_sync.cpp
  LIBS EventSetup MatchEdit DataStore platform PkgConfig::JSONCPP Qt6::Widgets tavrix_qt_test_env)
