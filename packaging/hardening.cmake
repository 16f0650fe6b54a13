# Debian's hardening of the programs: fortified libc calls, stack protector,
# format-string checks, read-only relocations bound at start-up. The flags
# are those dpkg-buildflags gives with every hardening feature on, so a build
# here is hardened as a Debian build is and hardening-check accepts it;
# without dpkg-buildflags (a machine that is no Debian), the ones Debian 12
# gives. Only the hardening flags of its answer are taken: the build keeps
# its own optimisation and debug settings.
#   include(packaging/hardening.cmake)
#   add_compile_options(${VARNO_HARDENING_COMPILE})
#   add_link_options(${VARNO_HARDENING_LINK})

set(flags -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security
    -Wl,-z,relro -Wl,-z,now)
find_program(DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
if(DPKG_BUILDFLAGS_PROGRAM)
  set(flags)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
      OUTPUT_VARIABLE answer OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(answer UNIX_COMMAND "${answer}")
    list(APPEND flags ${answer})
  endforeach()
endif()

# A compiler that fortifies by default (Ubuntu's) would warn, and -Werror
# fail, where the level is defined a second time: it is undefined first.
set(VARNO_HARDENING_COMPILE -U_FORTIFY_SOURCE)
set(VARNO_HARDENING_LINK)
foreach(flag IN LISTS flags)
  if(flag MATCHES "^(-D_FORTIFY_SOURCE=.*|-fstack-protector.*|-Wformat.*|-Werror=format-security|-fstack-clash-protection|-fcf-protection.*)$")
    list(APPEND VARNO_HARDENING_COMPILE ${flag})
  elseif(flag MATCHES "^-Wl,-z,")
    list(APPEND VARNO_HARDENING_LINK ${flag})
  endif()
endforeach()
list(REMOVE_DUPLICATES VARNO_HARDENING_COMPILE)
