# Helpers shared by every module's CMakeLists.

# The CTest label of a test is the top folder it lives under (platform,
# datastore, matchedit, ...), so `ctest -L datastore` runs one module.
function(tavrix_top_folder out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" ";" parts "${rel}")
  list(GET parts 0 top)
  set(${out} ${top} PARENT_SCOPE)
endfunction()

# tavrix_add_gtest(<target> SOURCES ... [LIBS ...] [TIMEOUT s])
# Builds a GoogleTest binary on the shared test main (temporary data folder,
# scripted message hook, fixed random seed) and registers each test with CTest.
function(tavrix_add_gtest target)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT TAVRIX_BUILD_TESTS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  tavrix_top_folder(label)
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} tavrix_test_main GTest::gtest GTest::gmock)
  add_dependencies(${target} dist_files)
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${label} TIMEOUT ${T_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# tavrix_add_bench(<target> SOURCES ... [LIBS ...]): a Google Benchmark binary.
function(tavrix_add_bench target)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${target} ${B_SOURCES})
  target_link_libraries(${target} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  add_dependencies(${target} dist_files)
endfunction()
