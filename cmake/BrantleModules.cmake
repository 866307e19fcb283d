# A core module is every .cpp under its folder (families in subfolders) in one
# static library; headers are included as "Module/Family/Header.h" from Sources/.
# EXCEPT names subfolders that are a library of their own.
function(brantle_core_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCEPT" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(folder ${ARG_EXCEPT})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
    list(FILTER headers EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/Sources)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/Sources)
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# Registers a GoogleTest binary with CTest as one entry: each entry is a process
# (and for X11 tests a private X server), so a few large entries run the suite
# much faster than one per test case. gtest's own output names the failing case.
# SHARDS n splits a long binary into n entries (<target>.1of<n>...), each
# running every n-th test (GoogleTest's sharding), so that the cores stay busy;
# COST starts the long ones first on a fresh build, which has no timings yet.
function(brantle_add_gtest target)
  cmake_parse_arguments(ARG "" "SHARDS;COST" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    if(ARG_ENVIRONMENT)
      set_tests_properties(${target} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    set(entries ${target})
  else()
    set(entries)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      set(entry ${target}.${number}of${ARG_SHARDS})
      add_test(NAME ${entry} COMMAND ${target} --gtest_brief=1)
      set(environment GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${index} ${ARG_ENVIRONMENT})
      set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${environment}")
      list(APPEND entries ${entry})
    endforeach()
  endif()
  if(ARG_COST)
    set_tests_properties(${entries} PROPERTIES COST ${ARG_COST})
  endif()
endfunction()

# One GoogleTest binary per module: every .cpp under Tests/<module>, subfolders
# included. FOLDER takes the tests from another folder below Tests/; EXCEPT
# leaves out subfolders whose tests have a binary of their own.
function(brantle_module_tests module)
  cmake_parse_arguments(ARG "" "FOLDER" "EXCEPT" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${module})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/*.cpp)
  foreach(folder ${ARG_EXCEPT})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/${folder}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${module}Tests ${sources})
  target_include_directories(${module}Tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${module}Tests PRIVATE ${module} GTest::gtest GTest::gmock GTest::gtest_main)
  brantle_add_gtest(${module}Tests)
  # Under clang, which compiles these file by file, every test file starts from
  # one precompiled GoogleTest (each includes it anyway): parsing it was more
  # than half of a file's time. GCC gains little from a precompiled header
  # here (see BrantleUnity.cmake).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    get_property(donor GLOBAL PROPERTY BRANTLE_TESTS_PCH)
    if(donor)
      target_precompile_headers(${module}Tests REUSE_FROM ${donor})
    else()
      target_precompile_headers(${module}Tests PRIVATE <gtest/gtest.h>)
      set_property(GLOBAL PROPERTY BRANTLE_TESTS_PCH ${module}Tests)
    endif()
  endif()
endfunction()
