# Composition speed: straightforward and fast composition against a memcpy baseline.
add_executable(composition_bench ${CMAKE_CURRENT_LIST_DIR}/composition_bench.cpp)
target_link_libraries(composition_bench PRIVATE skyplan_composition opencv_imgcodecs)
target_compile_definitions(composition_bench PRIVATE SKYPLAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
skyplan_warnings(composition_bench)
