# The SkyplanComposer component: servants, control logic, component, program.
set(composer_dir ${CMAKE_CURRENT_LIST_DIR})

# The five control servants.
add_library(skyplan_composer_services STATIC ${composer_dir}/SkyplanControlSVC_impl.cpp)
target_include_directories(skyplan_composer_services PUBLIC ${composer_dir})
target_link_libraries(skyplan_composer_services PUBLIC skyplan_control_idl skyplan_common)
skyplan_warnings(skyplan_composer_services)

# The control state machine, the cycle's steps and the input check, free of
# the ORB's runtime: only the data-type headers of the runtime, not its library.
add_library(skyplan_composer_logic STATIC ${composer_dir}/ComposerControl.cpp
                                          ${composer_dir}/ComposerCycle.cpp
                                          ${composer_dir}/InputCheck.cpp)
target_include_directories(skyplan_composer_logic PUBLIC ${composer_dir})
target_link_libraries(skyplan_composer_logic PUBLIC skyplan_common rtm_headers)
skyplan_warnings(skyplan_composer_logic)

# The component's profile table, alone so that tests can read it.
add_library(skyplan_composer_profile STATIC ${composer_dir}/SkyplanComposerProfile.cpp)
target_include_directories(skyplan_composer_profile PUBLIC ${composer_dir})
skyplan_warnings(skyplan_composer_profile)

add_library(skyplan_composer_component STATIC ${composer_dir}/SkyplanComposer.cpp)
target_include_directories(skyplan_composer_component PUBLIC ${composer_dir})
target_link_libraries(skyplan_composer_component PUBLIC
  skyplan_composer_logic skyplan_composer_services skyplan_composer_profile
  skyplan_composition skyplan_recovery skyplan_fps skyplan_snapshot rtm)
skyplan_warnings(skyplan_composer_component)

skyplan_component_program(SkyplanComposerComp
  SOURCES ${composer_dir}/SkyplanComposerComp.cpp
  LIBS skyplan_composer_component)
