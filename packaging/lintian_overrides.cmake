# Run by CPack once it has staged the package's files (CPACK_PRE_BUILD_SCRIPTS):
# adds the package's lintian overrides, which belong to the Debian package
# only and not to `make install`.
set(target "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
file(MAKE_DIRECTORY "${target}")
configure_file("${CPACK_VARNO_SOURCE_DIR}/packaging/lintian-overrides" "${target}/varno" COPYONLY)
file(CHMOD "${target}/varno" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
