# What `cmake --install` puts on a system: the three programs, the desktop entry, the icon in the sizes
# desktops look for, the AppStream metainfo and the manual pages. The user guide's rule lives with the
# guide (docs/).
set(VELLORA_APP_ID org.vellora.Vellora)
# The date of the release named by the project version (CHANGELOG.md has the same).
set(VELLORA_RELEASE_DATE 2026-12-22)

# vellora-analyse has its own rule beside its target.
foreach(program vellora vellora-render)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/data/${VELLORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${PROJECT_SOURCE_DIR}/data/${VELLORA_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/data/${VELLORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/${VELLORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages are roff written by hand; the version and date in their title lines come from the project.
foreach(page vellora vellora-render vellora-analyse)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The icon's PNGs are drawn from icon 101's own pictures at build time.
if(TARGET vellora-icons)
  set(icon_dir ${PROJECT_BINARY_DIR}/data/icons)
  set(icon_sizes 16 32 48 64 128 256)
  set(icon_files)
  foreach(size ${icon_sizes})
    list(APPEND icon_files ${icon_dir}/${size}/${VELLORA_APP_ID}.png)
  endforeach()
  add_custom_command(OUTPUT ${icon_files}
                     COMMAND vellora-icons ${icon_dir} ${VELLORA_APP_ID} ${icon_sizes}
                     DEPENDS vellora-icons
                     COMMENT "Drawing the application icon")
  add_custom_target(vellora_icon_pngs ALL DEPENDS ${icon_files})
  foreach(size ${icon_sizes})
    install(FILES ${icon_dir}/${size}/${VELLORA_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
