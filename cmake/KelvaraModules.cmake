# Helpers that keep the top-level CMakeLists short: a module is every .cpp of its folders.

function(kelvara_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
                                           -Wno-missing-field-initializers)
  # Nothing reads errno after a maths call; without it a square root is one instruction the
  # compiler can also put in vector lanes (the sculpting frame's normals take ~2,400 a frame).
  target_compile_options(${target} PRIVATE -fno-math-errno)
  # GCC 12 at -O3 reports a false overlap in the memcpy inside the standard library's
  # operator+(const char*, std::string&&), i.e. on every `"x" + std::string(y)` (a known bug
  # of GCC 12's optimiser; the dev build at -O2 does not show it). Only that warning, only
  # that compiler.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(KELVARA_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# kelvara_module(name "dir;dir" deps...): a static library of the folders' sources, or an
# interface library while the folders hold none yet.
function(kelvara_module name dirs)
  set(sources)
  foreach(dir IN LISTS dirs)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    kelvara_warnings(${name})
    target_link_libraries(${name} PUBLIC ${ARGN})
    if(KELVARA_SANITIZE)
      target_link_options(${name} INTERFACE -fsanitize=address,undefined)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# kelvara_tests(folder libs): every tests/<folder>/**/*_test.cpp (and other .cpp there) in one
# GoogleTest program named after the folder's last part; its fixtures in tests/<folder>/fixtures.
# Nothing without GoogleTest.
function(kelvara_tests folder libs)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources OR NOT GTest_FOUND)
    return()
  endif()
  get_filename_component(name ${folder} NAME)
  add_executable(${name}_tests ${sources})
  kelvara_warnings(${name}_tests)
  target_link_libraries(${name}_tests PRIVATE ${libs} kelvara_test_support GTest::gtest
                                              GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE
                             KELVARA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/${folder}/fixtures")
  # Silent audio back ends for every test; ./test sets the same for the programs they start.
  # (One variable: gtest_discover_tests splits a list of them into separate properties.)
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null")
endfunction()

# Links external libraries to a module, whichever kind of library it is right now.
function(kelvara_link name)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()
