# Run by CPack on its staging tree before the Debian package is built: the package's lintian
# overrides, which only a Debian package carries. (Copied, not installed: file(INSTALL) would put
# the staging folder, CPack's DESTDIR, in front once more.)
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(MAKE_DIRECTORY "${root}/usr/share/lintian/overrides")
file(CHMOD "${root}/usr/share/lintian" "${root}/usr/share/lintian/overrides"
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
file(COPY_FILE "${CPACK_CORVANEL_LINTIAN_OVERRIDES}" "${root}/usr/share/lintian/overrides/corvanel")
file(CHMOD "${root}/usr/share/lintian/overrides/corvanel"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
