# libFuzzer targets for every loader (tests/fuzz/*_fuzz.cpp), built by the `fuzz` preset with
# clang. Each runs for KELVARA_FUZZ_SECONDS as a ctest test labelled "fuzz", from a copy of its
# seed corpus in tests/fuzz/corpus/<name>; a crash leaves its input in the build folder and
# fails the test.
option(KELVARA_FUZZ "Build the libFuzzer targets of tests/fuzz (clang only)" OFF)
set(KELVARA_FUZZ_SECONDS 4 CACHE STRING "How long ctest runs each fuzz target")
if(NOT KELVARA_FUZZ)
  return()
endif()

# The command line and the script driver live in the program's own sources.
set(kelvara_fuzz_app_sources
    options "${CMAKE_SOURCE_DIR}/src/app/options.cpp"
    script "${CMAKE_SOURCE_DIR}/src/app/script_driver.cpp")

add_custom_target(fuzz_targets)
file(GLOB kelvara_fuzzers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
foreach(source IN LISTS kelvara_fuzzers)
  get_filename_component(name ${source} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" short ${name})
  set(extra)
  list(FIND kelvara_fuzz_app_sources ${short} at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET kelvara_fuzz_app_sources ${at} extra)
  endif()
  add_executable(${name} ${source} ${extra})
  kelvara_warnings(${name})
  target_link_libraries(${name} PRIVATE kelvara_game)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets ${name})
  add_test(NAME fuzz.${short}
           COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}>
                   -DCORPUS=${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${short}
                   -DWORK=${CMAKE_BINARY_DIR}/fuzz-work/${short} -DSECONDS=${KELVARA_FUZZ_SECONDS}
                   -P ${CMAKE_SOURCE_DIR}/cmake/RunFuzzer.cmake)
  set_tests_properties(fuzz.${short} PROPERTIES LABELS fuzz
                       ENVIRONMENT "KELVARA_ASSETS=${CMAKE_SOURCE_DIR}/assets")
endforeach()
