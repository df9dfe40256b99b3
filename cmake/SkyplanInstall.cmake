# cmake --install build --prefix P: programs and tools in P/bin, conf files
# in P/share/skyplan, the runtime (headers, library, CMake package
# SkyplanRuntime) for components built out of tree, and systemd units.
include(GNUInstallDirs)

set(SKYPLAN_SERVICE_USER "skyplan" CACHE STRING "User the system units run the programs as")

# Programs that users run; test and benchmark programs stay in the build.
install(TARGETS OctograbComp SkyplanComposerComp SkyplanImageViewerComp rtctl skyplan-compose skyplan-scene
                skyplan-tune
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES conf/rtc.conf conf/Octograb.conf conf/SkyplanComposer.conf conf/SkyplanImageViewer.conf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/skyplan)
install(FILES conf/rig-faults.txt conf/rig-scene.txt conf/rig-shuffled.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/skyplan)
install(DIRECTORY conf/demo DESTINATION ${CMAKE_INSTALL_DATADIR}/skyplan)
# An example of /etc/default/skyplan, the services' options.
install(FILES packaging/default/skyplan DESTINATION ${CMAKE_INSTALL_DATADIR}/skyplan RENAME default-skyplan)
# The one-host system file, as shipped (the units' copy is in etc/skyplan).
install(FILES packaging/system/system.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/skyplan)

# The runtime: the middleware's API headers, the generated headers of the
# standard interfaces (included by plain name), the IDL for one's own
# interfaces, the shared library with its CMake package and pkg-config file,
# and the command that makes a component's IDL wrappers.
set(skyplan_include_dir ${CMAKE_INSTALL_INCLUDEDIR}/skyplan)
install(DIRECTORY runtime/include/ DESTINATION ${skyplan_include_dir})
get_target_property(skyplan_rtm_idl_out rtm_idl SKYPLAN_IDL_OUT)
install(DIRECTORY ${skyplan_rtm_idl_out}/ DESTINATION ${skyplan_include_dir} FILES_MATCHING PATTERN "*.hh")
install(DIRECTORY runtime/idl/ DESTINATION ${CMAKE_INSTALL_DATADIR}/skyplan/idl FILES_MATCHING PATTERN "*.idl")
# The installed headers are the package's system headers: a component's own
# warning flags are for its own code.
target_include_directories(rtm_shared SYSTEM INTERFACE
  $<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${skyplan_include_dir}>)
if(SKYPLAN_SANITIZE)
  # A sanitized runtime needs its sanitizer runtime wherever it is linked.
  target_link_options(rtm_shared INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
elseif(SKYPLAN_SANITIZE_THREAD)
  target_link_options(rtm_shared INTERFACE $<INSTALL_INTERFACE:-fsanitize=thread>)
endif()
install(TARGETS rtm_shared rtm_idl_headers EXPORT SkyplanRuntimeTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# pkg-config --cflags --libs skyplan-rtm, wherever the prefix is moved.
set(skyplan_pc_up "")
string(REPLACE "/" ";" skyplan_libdir_parts "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
foreach(part ${skyplan_libdir_parts})
  string(APPEND skyplan_pc_up "/..")
endforeach()
configure_file(cmake/skyplan-rtm.pc.in ${CMAKE_CURRENT_BINARY_DIR}/skyplan-rtm.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/skyplan-rtm.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(skyplan_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/SkyplanRuntime)
install(EXPORT SkyplanRuntimeTargets NAMESPACE Skyplan:: DESTINATION ${skyplan_package_dir})
include(CMakePackageConfigHelpers)
set(SKYPLAN_IDL_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/skyplan/idl)
configure_package_config_file(cmake/SkyplanRuntimeConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/SkyplanRuntimeConfig.cmake INSTALL_DESTINATION ${skyplan_package_dir}
  PATH_VARS SKYPLAN_IDL_INSTALL_DIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/SkyplanRuntimeConfigVersion.cmake
  VERSION 1.1.0 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/SkyplanRuntimeConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/SkyplanRuntimeConfigVersion.cmake
              runtime/cmake/RtmIdlWrappers.cmake
        DESTINATION ${skyplan_package_dir})
install(PROGRAMS runtime/tools/rtm-idl-wrappers DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debug information goes beside the install, in lib/debug (the debuggers'
# usual place, found through each file's debug link); the programs and the
# library keep only what runs.
option(SKYPLAN_SPLIT_DEBUG "Install debug information apart, in lib/debug" ON)
if(SKYPLAN_SPLIT_DEBUG AND CMAKE_OBJCOPY)
  install(CODE "
    set(objcopy \"${CMAKE_OBJCOPY}\")
    set(prefix \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(GLOB files \"\${prefix}/${CMAKE_INSTALL_BINDIR}/*\" \"\${prefix}/${CMAKE_INSTALL_LIBDIR}/librtm.so.*.*.*\")
    foreach(file \${files})
      if(IS_SYMLINK \${file} OR IS_DIRECTORY \${file})
        continue()
      endif()
      file(READ \${file} magic LIMIT 4 HEX)
      if(NOT magic STREQUAL \"7f454c46\")
        continue()
      endif()
      file(RELATIVE_PATH rel \${prefix} \${file})
      set(debug \"\${prefix}/${CMAKE_INSTALL_LIBDIR}/debug/\${rel}.debug\")
      get_filename_component(debug_dir \${debug} DIRECTORY)
      file(MAKE_DIRECTORY \${debug_dir})
      execute_process(COMMAND \${objcopy} --only-keep-debug \${file} \${debug} RESULT_VARIABLE kept)
      if(kept EQUAL 0)
        execute_process(COMMAND \${objcopy} --strip-debug --strip-unneeded
                                --add-gnu-debuglink=\${debug} \${file})
      endif()
    endforeach()
  ")
endif()

# systemd units name the programs and conf files by the prefix given at
# install time, so they are written then.
install(CODE "
  set(SKYPLAN_UNIT_TEMPLATES \"${CMAKE_CURRENT_SOURCE_DIR}/packaging/systemd\")
  set(SKYPLAN_TLS_TEMPLATES \"${CMAKE_CURRENT_SOURCE_DIR}/packaging/tls\")
  set(SKYPLAN_LIBARCH \"${CMAKE_LIBRARY_ARCHITECTURE}\")
  set(SKYPLAN_SERVICE_USER \"${SKYPLAN_SERVICE_USER}\")
  set(SKYPLAN_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(SKYPLAN_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
")
install(SCRIPT cmake/SkyplanInstallUnits.cmake)
