# Placement fit: time per fit on one thread, coarse-to-fine against an
# exhaustive search, next to one straightforward composition.
add_executable(placement_fit_bench ${CMAKE_CURRENT_LIST_DIR}/placement_fit_bench.cpp)
target_link_libraries(placement_fit_bench PRIVATE skyplan_composition skyplan_scene)
skyplan_warnings(placement_fit_bench)
