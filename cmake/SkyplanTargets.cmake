# skyplan_warnings(<target>...): our warning set on our own targets.
function(skyplan_warnings)
  foreach(t ${ARGN})
    target_compile_options(${t} PRIVATE ${SKYPLAN_WARNINGS})
  endforeach()
endfunction()

# skyplan_gtest(<name> SOURCES <file>... LIBS <lib>... [LABELS <label>...])
# A GoogleTest program registered with CTest; each test runs in its own
# temporary working directory below the build tree.
function(skyplan_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  target_compile_definitions(${name} PRIVATE
    SKYPLAN_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    SKYPLAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  skyplan_warnings(${name})
  set(workdir ${CMAKE_BINARY_DIR}/test-work/${name})
  file(MAKE_DIRECTORY ${workdir})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${workdir})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()
