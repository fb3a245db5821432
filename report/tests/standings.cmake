find_package(Qt6 REQUIRED COMPONENTS Test)
# Tests of the standings reports: the field catalogue, the results, ranking
# and cross tables, the results-table dialog and the published results text.
tavrix_add_gtest(report_standings_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/standings_tables_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/standings_dialog_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/standings_publish_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/standings_multi_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/standings_design_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/paper_faults_test.cpp
  LIBS report Qt6::Test)
