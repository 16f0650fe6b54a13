# Run by make install: writes the package's systemd units (debian/) under
# $DESTDIR$PREFIX/lib/systemd/system, with the service's ExecStart= naming the
# program where this installation put it.
#   install(CODE "set(VARNO_SOURCE_DIR ...)\nset(VARNO_BINDIR bin)")
#   install(SCRIPT packaging/install_units.cmake)
set(units "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
file(READ "${VARNO_SOURCE_DIR}/debian/varno.service" service)
string(FIND "${service}" "\nExecStart=/usr/bin/varno\n" at)
if(at LESS 0)
  message(FATAL_ERROR "install_units.cmake: debian/varno.service has no ExecStart=/usr/bin/varno line")
endif()
string(REPLACE "\nExecStart=/usr/bin/varno\n" "\nExecStart=${CMAKE_INSTALL_PREFIX}/${VARNO_BINDIR}/varno\n"
       changed "${service}")
message(STATUS "Installing: ${units}/varno.service")
file(WRITE "${units}/varno.service" "${changed}")
file(READ "${VARNO_SOURCE_DIR}/debian/varno.timer" timer)
message(STATUS "Installing: ${units}/varno.timer")
file(WRITE "${units}/varno.timer" "${timer}")
