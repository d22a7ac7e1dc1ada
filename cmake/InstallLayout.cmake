# Where an installation puts things (cmake --install, and the Debian packages made from it):
#   <prefix>/lib/tarnwell/   the program folder: tarnwell with its user guide, key library and
#                            language library beside it; wbu, wbusim, wbu-regsvr, libWbuCore and
#                            libWbuOle, which all find each other through $ORIGIN
#   <prefix>/bin/            links to the programs a user starts by name
#   <prefix>/share/          desktop entry, icons, AppStream metadata, manual pages, completion,
#                            the simulator's example segments
# Each file belongs to one component, and each component becomes one package:
#   wbu          the component, the command line, the simulator and the registration tool
#   tarnwell     the desktop program
#   language_de  the German texts (one Language.DLL in the program folder switches the program)
include(GNUInstallDirs)

set(WBU_PROGRAM_FOLDER lib/tarnwell)
set(WBU_PROGRAM_FOLDER_FULL ${CMAKE_INSTALL_PREFIX}/${WBU_PROGRAM_FOLDER})
set(WBU_APPLICATION_ID org.tarnwell.Tarnwell)
set(WBU_COMPONENTS wbu tarnwell language_de)
set(WBU_PACKAGE_NAMES wbu tarnwell tarnwell-language-de)
set(desktop_source ${PROJECT_SOURCE_DIR}/resources/desktop)
set(debian_source ${PROJECT_SOURCE_DIR}/resources/debian)
set(install_staging ${PROJECT_BINARY_DIR}/install-staging)

set_target_properties(WbuOle WbuCore wbu wbusim wbu-regsvr tarnwell PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS WbuOle WbuCore wbu wbusim wbu-regsvr
        LIBRARY DESTINATION ${WBU_PROGRAM_FOLDER} COMPONENT wbu
        RUNTIME DESTINATION ${WBU_PROGRAM_FOLDER} COMPONENT wbu)
install(TARGETS tarnwell Qelvox
        LIBRARY DESTINATION ${WBU_PROGRAM_FOLDER} COMPONENT tarnwell
        RUNTIME DESTINATION ${WBU_PROGRAM_FOLDER} COMPONENT tarnwell)
install(FILES $<TARGET_FILE_DIR:tarnwell>/Wireless_Bridge_User_Guide.pdf
        DESTINATION ${WBU_PROGRAM_FOLDER} COMPONENT tarnwell)
install(TARGETS language_de LIBRARY DESTINATION ${WBU_PROGRAM_FOLDER} COMPONENT language_de)

# The links on the PATH, made in the build tree and installed as links.
file(MAKE_DIRECTORY ${install_staging}/bin)
foreach(program wbu wbusim wbu-regsvr tarnwell)
  file(CREATE_LINK ../${WBU_PROGRAM_FOLDER}/${program} ${install_staging}/bin/${program} SYMBOLIC)
endforeach()
install(FILES ${install_staging}/bin/wbu ${install_staging}/bin/wbusim ${install_staging}/bin/wbu-regsvr
        DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT wbu)
install(FILES ${install_staging}/bin/tarnwell DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tarnwell)

# The menu entry, its icon (the drawing and the usual PNG sizes drawn from it) and the software
# centres' description.
find_program(RSVG_CONVERT_PROGRAM rsvg-convert REQUIRED)
set(icon_pngs)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${install_staging}/icons/${size}x${size}/${WBU_APPLICATION_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${install_staging}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT_PROGRAM} -w ${size} -h ${size} ${desktop_source}/tarnwell.svg -o ${png}
    DEPENDS ${desktop_source}/tarnwell.svg)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT tarnwell)
endforeach()
install(FILES ${desktop_source}/tarnwell.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${WBU_APPLICATION_ID}.svg COMPONENT tarnwell)
install(FILES ${desktop_source}/${WBU_APPLICATION_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT tarnwell)
configure_file(${desktop_source}/${WBU_APPLICATION_ID}.metainfo.xml ${install_staging}/${WBU_APPLICATION_ID}.metainfo.xml
               @ONLY)
install(FILES ${install_staging}/${WBU_APPLICATION_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT tarnwell)

# Each package's copyright and changelog, as Debian keeps them.
configure_file(${debian_source}/changelog ${install_staging}/changelog @ONLY)
set(changelog_gz ${install_staging}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND gzip -9n -c ${install_staging}/changelog > ${changelog_gz}
  DEPENDS ${install_staging}/changelog ${debian_source}/changelog)
add_custom_target(install-staging ALL DEPENDS ${icon_pngs} ${changelog_gz})
foreach(component package IN ZIP_LISTS WBU_COMPONENTS WBU_PACKAGE_NAMES)
  install(FILES ${debian_source}/copyright ${changelog_gz}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

# The simulator's example segments, which the user guide's first steps start wbusim with.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/simulator/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/wbu/examples
        COMPONENT wbu FILES_MATCHING PATTERN "*.json")
