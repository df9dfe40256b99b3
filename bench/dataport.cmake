# dataport_bench: records through an OutPort/InPort connection between two
# processes against plain loopback TCP with one acknowledgement per record.
add_executable(dataport_bench ${CMAKE_CURRENT_LIST_DIR}/dataport_bench.cpp)
target_link_libraries(dataport_bench PRIVATE rtm)
skyplan_warnings(dataport_bench)
