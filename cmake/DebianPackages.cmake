# The Debian packages, one per install component (see InstallLayout.cmake): `cpack` in the build
# tree, or scripts/package, which also runs lintian on them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarnwell developers")
set(CPACK_PACKAGE_CONTACT "The Tarnwell developers <developers@tarnwell.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${WBU_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The packages' own libraries live in the program folder, found through $ORIGIN.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/platform ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_WBU_PACKAGE_NAME wbu)
set(CPACK_DEBIAN_WBU_PACKAGE_SECTION net)
set(CPACK_COMPONENT_WBU_DESCRIPTION "Wireless LAN bridge access: WbuCore component, wbu command line, wbusim
The WbuCore component talks to point-to-point wireless LAN bridges over
their UDP protocol: it finds them by broadcast, reads and writes their
configuration, logs and signal statistics, and upgrades their firmware.
The package registers it for every user of the machine.
.
wbu does all of it from the command line and from scripts (with JSON
output); wbusim simulates a segment of bridges, with faults, to try
everything without hardware.")
set(registration_scripts)
foreach(script postinst prerm postrm)
  set(WBU_SYSTEM_REGISTRY_FILE ${CMAKE_INSTALL_FULL_SYSCONFDIR}/tarnwell/registry.txt)
  configure_file(${PROJECT_SOURCE_DIR}/resources/debian/wbu.${script}.in
                 ${PROJECT_BINARY_DIR}/debian/wbu/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  list(APPEND registration_scripts ${PROJECT_BINARY_DIR}/debian/wbu/${script})
endforeach()
set(CPACK_DEBIAN_WBU_PACKAGE_CONTROL_EXTRA ${registration_scripts})

set(CPACK_DEBIAN_TARNWELL_PACKAGE_NAME tarnwell)
set(CPACK_DEBIAN_TARNWELL_PACKAGE_SECTION net)
set(CPACK_COMPONENT_TARNWELL_DEPENDS wbu)
# Qt's platform plugins are loaded at run time, and Help opens the guide with the desktop's viewer.
set(CPACK_DEBIAN_TARNWELL_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_TARNWELL_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_COMPONENT_TARNWELL_DESCRIPTION "Desktop manager of point-to-point wireless LAN bridges
Tarnwell finds the wireless LAN bridges on the workstation's IP segment,
lists them grouped by network name and configures each one: station name,
IP settings, channel, data rates, security and WEP keys, typed in
hexadecimal or derived from a pass phrase. Its tools save and load
configuration files, change the password, show the event log and the
forwarding table, watch the received signal strength and upgrade the
firmware. The user guide opens from Help.")

set(CPACK_DEBIAN_LANGUAGE_DE_PACKAGE_NAME tarnwell-language-de)
set(CPACK_DEBIAN_LANGUAGE_DE_PACKAGE_SECTION localization)
set(CPACK_COMPONENT_LANGUAGE_DE_DEPENDS tarnwell)
set(CPACK_COMPONENT_LANGUAGE_DE_DESCRIPTION "German texts for Tarnwell
Installs the German language library into Tarnwell's program folder:
menus, dialogs and messages of the desktop manager then appear in German.")

include(CPack)
