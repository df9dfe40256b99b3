# Run by cmake --install: writes the systemd units for the prefix of this
# installation (CMAKE_INSTALL_PREFIX is the --prefix given).
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(SKYPLAN_BIN "${prefix}/${SKYPLAN_BINDIR}")
set(SKYPLAN_CONF "${prefix}/${SKYPLAN_DATADIR}/skyplan")
set(root "$ENV{DESTDIR}${prefix}/lib/systemd")
# The system file that skyplan-system.service brings up: /etc/skyplan for a
# /usr installation, else below the prefix. An operator's file is kept.
if(prefix STREQUAL "/usr")
  set(SKYPLAN_SYSTEM_FILE "/etc/skyplan/system.xml")
else()
  set(SKYPLAN_SYSTEM_FILE "${prefix}/etc/skyplan/system.xml")
endif()
get_filename_component(system_dir "$ENV{DESTDIR}${SKYPLAN_SYSTEM_FILE}" DIRECTORY)
if(NOT EXISTS "$ENV{DESTDIR}${SKYPLAN_SYSTEM_FILE}")
  file(INSTALL "${SKYPLAN_UNIT_TEMPLATES}/../system/system.xml" DESTINATION "${system_dir}")
endif()
foreach(unit system/skyplan-capture.service system/skyplan-composer.service system/skyplan-system.service
             system/omniorb-nameserver.service.d/skyplan-loopback.conf user/skyplan-viewer.service)
  configure_file("${SKYPLAN_UNIT_TEMPLATES}/${unit}.in" "${root}/${unit}" @ONLY)
  message(STATUS "Installing: ${root}/${unit}")
endforeach()
# The naming service over TLS: a drop-in to put in place of the loopback one,
# and the transport's settings, as examples beside the conf files.
set(SKYPLAN_OMNISSL_LIBRARY "/usr/lib/${SKYPLAN_LIBARCH}/libomnisslTP4.so.2")
set(share "$ENV{DESTDIR}${SKYPLAN_CONF}")
configure_file("${SKYPLAN_TLS_TEMPLATES}/omniorb-nameserver-tls.conf.in" "${share}/omniorb-nameserver-tls.conf" @ONLY)
configure_file("${SKYPLAN_TLS_TEMPLATES}/omninames-tls.cfg" "${share}/omninames-tls.cfg" COPYONLY)
message(STATUS "Installing: ${share}/omniorb-nameserver-tls.conf")
message(STATUS "Installing: ${share}/omninames-tls.cfg")
