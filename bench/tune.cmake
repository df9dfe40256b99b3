# tune_bench: slider-to-composite latency through skyplan-tune against the
# same change made directly and seen on a plain InPort, in the same run.
add_executable(tune_bench ${CMAKE_CURRENT_LIST_DIR}/tune_bench.cpp)
target_compile_definitions(tune_bench PRIVATE SKYPLAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(tune_bench PRIVATE skyplan_tune_rig client rtm rtm_idl PkgConfig::OMNIORB
                      opencv_core opencv_imgcodecs Threads::Threads)
skyplan_warnings(tune_bench)
add_dependencies(tune_bench skyplan-tune SkyplanComposerComp rtctl)
