# Tests of the competition-file list and the competition chooser.
tavrix_add_gtest(eventsetup_selection_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/selection/test_compete_files.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/selection/test_sele_compete.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/selection/test_goup_dialog.cpp
  LIBS EventSetup MatchEdit DataStore platform Qt6::Widgets tavrix_qt_test_env)
