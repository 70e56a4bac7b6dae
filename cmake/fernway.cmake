# Shared settings for fernway's own targets.

add_library(fernway_options INTERFACE)
target_compile_options(fernway_options INTERFACE -Wall -Wextra -Wpedantic -Werror -Wshadow
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wnull-dereference)
# GLM leaves values uninitialised otherwise.
target_compile_definitions(fernway_options INTERFACE GLM_FORCE_CTOR_INIT GLM_ENABLE_EXPERIMENTAL
  FERNWAY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# float-cast-overflow is not part of "undefined" (in g++ or clang): named on its own, it checks
# the float-to-integer conversions of input, audio and pixel code in the same build.
if(FERNWAY_SANITIZE)
  target_compile_options(fernway_options INTERFACE -fsanitize=address,undefined,float-cast-overflow
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(fernway_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()

# Records that the headers under FOLDER (relative to src/, or "testing") belong to TARGET, which
# may include its own headers and those of the fernway modules among DEPS (and theirs).
# scripts/check-includes.py reads these records; see fernway_write_layers().
function(fernway_declare_layer folder target)
  set(modules "")
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^fernway(::|_)(.+)$")
      list(APPEND modules fernway_${CMAKE_MATCH_2})
    endif()
  endforeach()
  list(JOIN modules " " modules)
  set_property(GLOBAL APPEND PROPERTY FERNWAY_LAYERS "${folder} ${target} ${modules}")
endfunction()

# Writes the records to FILE, one module a line: folder, target, fernway modules it links.
function(fernway_write_layers file)
  get_property(layers GLOBAL PROPERTY FERNWAY_LAYERS)
  list(JOIN layers "\n" text)
  file(WRITE ${file} "${text}\n")
endfunction()

# fernway_module(NAME sources... [DEPS targets...]) makes fernway_NAME with alias fernway::NAME.
# DEPS lists every module whose headers it includes: the include check holds it to that.
function(fernway_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(fernway_${name} STATIC ${ARG_SOURCES})
  add_library(fernway::${name} ALIAS fernway_${name})
  target_include_directories(fernway_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(fernway_${name} PUBLIC fernway_options ${ARG_DEPS})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  fernway_declare_layer(${folder} fernway_${name} ${ARG_DEPS})
endfunction()

# fernway_test(NAME sources... DEPS targets...) makes one GoogleTest executable registered with CTest.
function(fernway_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(test_${name} ${ARG_SOURCES})
  target_link_libraries(test_${name} PRIVATE fernway_options ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  # Cases of a table are named by their generator (tests/testing/case_name.hpp), not by a dump of the value.
  fernway_discover_tests(test_${name} TIMEOUT 300)
endfunction()

# Registers a GoogleTest executable's cases with CTest, each run (and listed) in the tests' own user
# folders (FERNWAY_TEST_ENVIRONMENT) and under their scratch-folder check, with further test
# properties. The environment goes in front of the program, as CTest's ENVIRONMENT property does
# not survive the discovery's list of properties.
function(fernway_discover_tests target)
  include(GoogleTest)
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${FERNWAY_TEST_ENVIRONMENT})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES FIXTURES_REQUIRED scratch_folders ${ARGN})
endfunction()
