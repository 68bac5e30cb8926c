# veltmark_layer(<name> DIR <folder> [EXCLUDE <folder> ...] [DEPS ...] [PCH <header> ...])
# One static library per layer, made of every .cpp below the folder, so a new
# file needs no edit here. Platform folders of the other system are skipped, and
# so are the sub-folders named by EXCLUDE (layers of their own).
# PCH names the heavy headers its files share, compiled once per layer.
function(veltmark_layer name)
  cmake_parse_arguments(L "" "DIR" "EXCLUDE;DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${L_DIR}/*.cpp)
  if(WIN32)
    list(FILTER srcs EXCLUDE REGEX "/posix/")
  else()
    list(FILTER srcs EXCLUDE REGEX "/windows/")
  endif()
  foreach(excluded ${L_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${L_DIR}/${excluded}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_DEPS})
    veltmark_unity(${name})
    if(L_PCH)
      veltmark_pch(${name} "${srcs}" ${L_PCH})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()

# Several source files to a translation unit: the headers and templates they
# share (JSON, formatting, logging) are compiled once per batch instead of once
# per file, which halves a build from nothing and a header's rebuild.
set(VELTMARK_UNITY_BATCH 8)
function(veltmark_unity name)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VELTMARK_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${VELTMARK_UNITY_BATCH})
endfunction()

# veltmark_pch(<target> <sources> <header> ...)
# A precompiled header pays only where several translation units share it:
# a target whose files all fit in one unity batch parses the headers once anyway.
function(veltmark_pch name srcs)
  list(LENGTH srcs count)
  if(NOT VELTMARK_UNITY_BUILD OR count GREATER VELTMARK_UNITY_BATCH)
    target_precompile_headers(${name} PRIVATE ${ARGN})
  endif()
endfunction()

# veltmark_tests(<name> DIR <folder> [EXCLUDE <folder> ...] DEPS ...)
# One GoogleTest executable per test folder, made of every *_test.cpp in it
# but those of the sub-folders named by EXCLUDE.
function(veltmark_tests name)
  cmake_parse_arguments(T "" "DIR" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${T_DIR}/*_test.cpp)
  foreach(excluded ${T_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${T_DIR}/${excluded}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE test_support ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  veltmark_pch(${name} "${srcs}" ${VELTMARK_COMMON_PCH} <gtest/gtest.h>)
  # The code under test lives in the layers' libraries, built as shipped; the
  # tests' own code is compiled unoptimised, in a fraction of the time, and
  # several test files to a translation unit, so that the headers and
  # templates they share are compiled once per batch.
  target_compile_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
  veltmark_unity(${name})
  # Tests start the real executable.
  add_dependencies(${name} VeltmarkLauncher)
  # From the build folder, so that relative source paths in stack traces resolve.
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_BINARY_DIR} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
