# rtm_idl_wrappers(<target> IDLS <file.idl>... [INCLUDE_DIRS <dir>...])
#
# A component's own IDL made into a static library <target>: omniORB stubs
# and skeletons with the wrappers the middleware's components include
# ("<idl>Skel.h" for a provider, "<idl>Stub.h" for a consumer), generated
# by the rtm-idl-wrappers command into <binary dir>/<target>_idl. IDL files
# may include the standard data types ("BasicDataType.idl", ...). Link the
# target; it brings the include directory and the runtime.
function(rtm_idl_wrappers target)
  cmake_parse_arguments(ARG "" "" "IDLS;INCLUDE_DIRS" ${ARGN})
  if(NOT ARG_IDLS)
    message(FATAL_ERROR "rtm_idl_wrappers(${target}): no IDLS given")
  endif()
  find_program(RTM_OMNIIDL omniidl)
  if(NOT RTM_OMNIIDL)
    message(FATAL_ERROR "rtm_idl_wrappers: omniidl not found (Debian package omniidl)")
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_idl)
  set(include_flags)
  foreach(dir ${ARG_INCLUDE_DIRS} ${RTM_STANDARD_IDL_DIR})
    list(APPEND include_flags -I ${dir})
  endforeach()
  set(sources)
  foreach(idl ${ARG_IDLS})
    get_filename_component(abs ${idl} ABSOLUTE)
    get_filename_component(name ${idl} NAME_WE)
    add_custom_command(
      OUTPUT ${out}/${name}.hh ${out}/${name}SK.cc ${out}/${name}DynSK.cc
             ${out}/${name}Skel.h ${out}/${name}Skel.cpp ${out}/${name}Stub.h ${out}/${name}Stub.cpp
      COMMAND ${CMAKE_COMMAND} -E env OMNIIDL=${RTM_OMNIIDL}
              ${RTM_IDL_WRAPPERS_COMMAND} ${include_flags} -o ${out} ${abs}
      DEPENDS ${abs}
      COMMENT "rtm-idl-wrappers ${name}.idl"
      VERBATIM)
    list(APPEND sources ${out}/${name}Skel.cpp)
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} SYSTEM PUBLIC ${out})
  target_link_libraries(${target} PUBLIC ${RTM_IDL_WRAPPERS_RUNTIME})
  target_compile_options(${target} PRIVATE -w)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
