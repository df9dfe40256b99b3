# tls_bench: records through a corba_cdr connection between two processes,
# over TLS and over plain TCP in one run.
add_executable(tls_bench ${CMAKE_CURRENT_LIST_DIR}/tls_bench.cpp)
target_link_libraries(tls_bench PRIVATE rtm)
target_compile_definitions(tls_bench PRIVATE SKYPLAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
skyplan_warnings(tls_bench)
