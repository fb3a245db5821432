# Tests of the round sheets: the pairing sheet, the score cards, the table
# sheet and the round-sheet dialog.
find_package(Qt6 REQUIRED COMPONENTS Test)
tavrix_add_gtest(report_roundsheets_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/roundsheets_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/roundsheets_dialog_test.cpp
  LIBS report Qt6::Test)
