# tune_bench: slider-to-composite latency through skyplan-tune against the
# same change made directly and seen on a plain InPort, in the same run.
if(TARGET skyplan-tune AND TARGET skyplan_test_support AND TARGET rtctl_core)
  pkg_check_modules(TUNE_BENCH_HTTPLIB IMPORTED_TARGET cpp-httplib)
  set(tune_tests ${CMAKE_SOURCE_DIR}/tests/integration/tune)
  add_executable(tune_bench ${CMAKE_CURRENT_LIST_DIR}/tune_bench.cpp ${tune_tests}/TuneRig.cpp
                 ${tune_tests}/MjpegReader.cpp)
  target_include_directories(tune_bench PRIVATE ${tune_tests})
  target_compile_definitions(tune_bench PRIVATE SKYPLAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(tune_bench PRIVATE skyplan_test_support rtctl_core rtm rtm_idl PkgConfig::OMNIORB
                        PkgConfig::TUNE_BENCH_HTTPLIB opencv_core opencv_imgcodecs Threads::Threads)
  skyplan_warnings(tune_bench)
  add_dependencies(tune_bench skyplan-tune SkyplanComposerComp rtctl)
endif()
