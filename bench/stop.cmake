# stop_bench: how long the programs take to end with a peer stopped, killed
# or cut off, against the same stop with the peer running, in the same run.
add_executable(stop_bench ${CMAKE_CURRENT_LIST_DIR}/stop_bench.cpp)
target_link_libraries(stop_bench PRIVATE skyplan_stop_rig)
skyplan_warnings(stop_bench)
add_dependencies(stop_bench OctograbComp SkyplanComposerComp SkyplanImageViewerComp rtctl)
