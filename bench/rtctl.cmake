# rtctl's data verbs: replay timing against the recording, and logging the
# demo's capture output for two minutes.
foreach(bench replay log)
  add_executable(rtctl_${bench}_bench ${CMAKE_CURRENT_LIST_DIR}/rtctl/${bench}_bench.cpp)
  target_link_libraries(rtctl_${bench}_bench PRIVATE skyplan_test_support rtctl_values)
  target_compile_definitions(rtctl_${bench}_bench PRIVATE SKYPLAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  skyplan_warnings(rtctl_${bench}_bench)
endforeach()
add_dependencies(rtctl_replay_bench rtctl StandinBasicPortsComp)
add_dependencies(rtctl_log_bench rtctl OctograbComp)
