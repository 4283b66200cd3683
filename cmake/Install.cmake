# What `cmake --install` puts on a system: the three programs, the desktop entry, the icon in the sizes
# desktops look for, the AppStream metainfo and the manual pages. The user guide's rule lives with the
# guide (docs/).
set(VELLORA_APP_ID org.vellora.Vellora)
# The release date and the AppStream releases come from CHANGELOG.md, the one place they are written.
include(Changelog)
vellora_read_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_VERSION} VELLORA_RELEASE_DATE VELLORA_RELEASES)

# vellora-analyse has its own rule beside its target.
foreach(program vellora vellora-render)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/data/${VELLORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/COPYING DESTINATION ${CMAKE_INSTALL_DOCDIR})

configure_file(${PROJECT_SOURCE_DIR}/data/${VELLORA_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/data/${VELLORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/${VELLORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages are roff written by hand; the version and date in their title lines come from the project.
# The paths they name are those of the prefix they are installed to (`cmake --install --prefix` may
# differ from the configured one), so the second substitution happens at install time.
set(VELLORA_INSTALLED_DOCDIR "@VELLORA_INSTALLED_DOCDIR@")
set(manual_pages vellora vellora-render vellora-analyse)
if(TARGET vellora_python)
  list(APPEND manual_pages vellora-batch)  # installed with the module it runs on
endif()
foreach(page ${manual_pages})
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${PROJECT_BINARY_DIR}/man/${page}.1.in @ONLY)
  vellora_install_with_paths(${PROJECT_BINARY_DIR}/man/${page}.1.in ${page}.1 ${CMAKE_INSTALL_MANDIR}/man1)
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

# One target builds everything the rules above install: `scripts/run` builds it, and the installation
# names it when something is missing.
add_custom_target(vellora_installables)
foreach(part vellora vellora-render vellora-analyse vellora_python vellora_python_reference vellora_icon_pngs)
  if(TARGET ${part})
    add_dependencies(vellora_installables ${part})
    if(NOT part MATCHES "^(vellora_icon_pngs|vellora_python_reference)$")
      string(APPEND vellora_install_needs "$<TARGET_FILE:${part}>\n")
    endif()
  endif()
endforeach()
if(TARGET vellora_icon_pngs)
  foreach(file ${icon_files})
    string(APPEND vellora_install_needs "${file}\n")
  endforeach()
endif()
# The API reference (docs/api/), when this machine has Doxygen to make it.
if(TARGET vellora_api_reference)
  add_dependencies(vellora_installables vellora_api_reference)
  get_target_property(api_index vellora_api_reference VELLORA_BUILT_FILE)
  string(APPEND vellora_install_needs "${api_index}\n")
endif()
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/install-needs.txt CONTENT "${vellora_install_needs}")
