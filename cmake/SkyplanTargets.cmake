# skyplan_warnings(<target>...): our warning set on our own targets.
function(skyplan_warnings)
  foreach(t ${ARGN})
    target_compile_options(${t} PRIVATE ${SKYPLAN_WARNINGS})
  endforeach()
endfunction()

# skyplan_gtest(<name> SOURCES <file>... LIBS <lib>... [LABELS <label>...]
#               [SPLIT <Suite.Test>...])
# A GoogleTest program registered with CTest; each test runs in its own
# temporary working directory below the build tree. With SPLIT each listed
# test is a CTest test of its own (<name>.<Test>), so long ones run in parallel.
function(skyplan_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;SPLIT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  target_compile_definitions(${name} PRIVATE
    SKYPLAN_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    SKYPLAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  skyplan_warnings(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_SPLIT)
    set(workdir ${CMAKE_BINARY_DIR}/test-work/${name})
    file(MAKE_DIRECTORY ${workdir})
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${workdir})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
    return()
  endif()
  foreach(test ${ARG_SPLIT})
    string(REGEX REPLACE "^.*\\." "" short ${test})
    set(workdir ${CMAKE_BINARY_DIR}/test-work/${name}.${short})
    file(MAKE_DIRECTORY ${workdir})
    add_test(NAME ${name}.${short} COMMAND ${name} --gtest_filter=${test} WORKING_DIRECTORY ${workdir})
    set_tests_properties(${name}.${short} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
  endforeach()
endfunction()
