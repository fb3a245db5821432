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

# tavrix_add_fuzzer(<target> SOURCES ... [INCLUDES ...] [LINK ...] [DEPENDS ...]
#                   CORPUS <dir> [RUNS n] [LABEL label])
# A fuzz target and a test that runs it briefly from its seed corpus. With
# clang installed it is a libFuzzer binary with AddressSanitizer and
# UndefinedBehaviorSanitizer, compiled by clang from SOURCES alone (which must
# hold everything it needs: the project's compiler may be gcc, whose objects
# do not mix with clang's sanitizers). Without clang the same entry point is
# built by the project's compiler behind a driver that replays the corpus and
# random inputs. New inputs the fuzzer finds go to the build folder, never to
# the corpus in the source tree.
function(tavrix_add_fuzzer target)
  cmake_parse_arguments(F "" "CORPUS;RUNS;LABEL" "SOURCES;INCLUDES;LINK;DEPENDS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  if(NOT F_LABEL)
    tavrix_top_folder(F_LABEL)
  endif()
  find_program(TAVRIX_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
  if(TAVRIX_CLANGXX)
    set(out ${TAVRIX_BIN_DIR}/${target})
    set(incs)
    foreach(i ${F_INCLUDES})
      list(APPEND incs -I${i})
    endforeach()
    set(headers)
    foreach(i ${F_INCLUDES})
      file(GLOB_RECURSE h CONFIGURE_DEPENDS ${i}/*.h)
      list(APPEND headers ${h})
    endforeach()
    add_custom_command(OUTPUT ${out}
      COMMAND ${TAVRIX_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
              -fno-sanitize-recover=undefined ${incs} ${F_SOURCES} ${F_LINK} -o ${out}
      DEPENDS ${F_SOURCES} ${headers}
      COMMENT "Fuzz target ${target} (clang, libFuzzer)" VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${out})
    if(F_DEPENDS)
      add_dependencies(${target} ${F_DEPENDS})
    endif()
    set(found ${CMAKE_CURRENT_BINARY_DIR}/${target}_found)
    file(MAKE_DIRECTORY ${found})
    set(cmd ${out} -runs=${F_RUNS} -seed=1 -max_len=4096 -rss_limit_mb=4096 -artifact_prefix=${found}/ ${found} ${F_CORPUS})
  else()
    add_executable(${target} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/bench/fuzz_driver.cpp)
    target_include_directories(${target} PRIVATE ${F_INCLUDES})
    target_link_libraries(${target} PRIVATE ${F_LINK})
    if(F_DEPENDS)
      add_dependencies(${target} ${F_DEPENDS})
    endif()
    set(cmd ${target} ${F_CORPUS})
  endif()
  if(TAVRIX_BUILD_TESTS)
    add_test(NAME ${target} COMMAND ${cmd})
    set_tests_properties(${target} PROPERTIES LABELS ${F_LABEL} TIMEOUT 300)
  endif()
endfunction()

# tavrix_soname(<out> <library file> <fallback>): the SONAME recorded in a
# shared library (the name a program loading it at run time asks for), or the
# fallback when the file or objdump cannot tell.
function(tavrix_soname out lib fallback)
  set(name "${fallback}")
  if(lib AND EXISTS "${lib}" AND CMAKE_OBJDUMP)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${lib}" OUTPUT_VARIABLE dump ERROR_QUIET
                    RESULT_VARIABLE rc)
    if(rc EQUAL 0 AND dump MATCHES "SONAME +([^ \r\n]+)")
      set(name "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()
