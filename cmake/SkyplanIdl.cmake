# skyplan_idl_library(<target> IDLS <file.idl>... [INCLUDE_DIRS <dir>...] [DEPENDS <idl-target>...])
#
# Generates omniORB C++ stubs and skeletons (X.hh, XSK.cc, XDynSK.cc) for the
# given IDL files into <binary dir>/<target>_gen and builds them as a static
# library. Consumers include the generated headers by their plain name
# ("X.hh"). DEPENDS names other IDL libraries whose IDL these files include.
function(skyplan_idl_library target)
  cmake_parse_arguments(ARG "" "" "IDLS;INCLUDE_DIRS;DEPENDS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_gen)
  file(MAKE_DIRECTORY ${out})
  set(include_flags -I/usr/share/idl/omniORB)
  foreach(dir ${ARG_INCLUDE_DIRS})
    list(APPEND include_flags -I${dir})
  endforeach()
  foreach(dep ${ARG_DEPENDS})
    get_target_property(dep_dirs ${dep} SKYPLAN_IDL_DIRS)
    foreach(dir ${dep_dirs})
      list(APPEND include_flags -I${dir})
    endforeach()
  endforeach()
  set(sources)
  set(idl_dirs ${ARG_INCLUDE_DIRS})
  foreach(idl ${ARG_IDLS})
    get_filename_component(abs ${idl} ABSOLUTE)
    get_filename_component(name ${idl} NAME_WE)
    get_filename_component(dir ${abs} DIRECTORY)
    list(APPEND idl_dirs ${dir})
    add_custom_command(
      OUTPUT ${out}/${name}.hh ${out}/${name}SK.cc ${out}/${name}DynSK.cc
      COMMAND ${OMNIIDL} -bcxx -Wba -Wbh=.hh -Wbs=SK.cc -Wbd=DynSK.cc
              -I${dir} ${include_flags} -C ${out} ${abs}
      DEPENDS ${abs}
      COMMENT "omniidl ${name}.idl"
      VERBATIM)
    list(APPEND sources ${out}/${name}SK.cc ${out}/${name}DynSK.cc)
  endforeach()
  list(REMOVE_DUPLICATES idl_dirs)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} SYSTEM PUBLIC $<BUILD_INTERFACE:${out}>)
  set_target_properties(${target} PROPERTIES SKYPLAN_IDL_OUT "${out}")
  target_link_libraries(${target} PUBLIC PkgConfig::OMNIORB ${ARG_DEPENDS})
  target_compile_options(${target} PRIVATE -w)
  set_target_properties(${target} PROPERTIES SKYPLAN_IDL_DIRS "${idl_dirs}")
endfunction()
