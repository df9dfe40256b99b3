# Run by cmake --install: writes the systemd units for the prefix of this
# installation (CMAKE_INSTALL_PREFIX is the --prefix given).
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(SKYPLAN_BIN "${prefix}/${SKYPLAN_BINDIR}")
set(SKYPLAN_CONF "${prefix}/${SKYPLAN_DATADIR}/skyplan")
set(root "$ENV{DESTDIR}${prefix}/lib/systemd")
foreach(unit system/skyplan-capture.service system/skyplan-composer.service
             system/omniorb-nameserver.service.d/skyplan-loopback.conf user/skyplan-viewer.service)
  configure_file("${SKYPLAN_UNIT_TEMPLATES}/${unit}.in" "${root}/${unit}" @ONLY)
  message(STATUS "Installing: ${root}/${unit}")
endforeach()
