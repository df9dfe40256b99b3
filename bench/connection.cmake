# connection_bench: a writer against slow and stopped reader processes under
# each subscription type, against one live reader in the same run.
add_executable(connection_bench ${CMAKE_CURRENT_LIST_DIR}/connection_bench.cpp)
target_link_libraries(connection_bench PRIVATE rtm)
skyplan_warnings(connection_bench)
