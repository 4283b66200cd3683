# Install-time steps that the plain install() rules cannot express. Included before the folders, so the
# check below runs before any of their rules.

# A build that made only some programs (`scripts/run` makes two) would otherwise stop halfway through the
# installation with "cannot find" and a half-filled prefix. Install.cmake lists what is needed.
install(CODE "
  set(needs_file \"${PROJECT_BINARY_DIR}/install-needs.txt\")
  set(missing \"\")
  if(EXISTS \"\${needs_file}\")
    file(STRINGS \"\${needs_file}\" needs)
    foreach(need IN LISTS needs)
      if(NOT EXISTS \"\${need}\")
        string(APPEND missing \"\\n  \${need}\")
      endif()
    endforeach()
  endif()
  if(NOT missing STREQUAL \"\")
    message(FATAL_ERROR \"not built yet:\${missing}\\nBuild everything the installation needs with: \"
                        \"cmake --build ${PROJECT_BINARY_DIR} --target vellora_installables\")
  endif()
")

# vellora_install_with_paths(SOURCE NAME DESTINATION): installs SOURCE as DESTINATION/NAME with
# @VELLORA_INSTALLED_DOCDIR@ replaced by the documentation folder of the prefix being installed to, which
# `cmake --install --prefix` can choose after configuring.
function(vellora_install_with_paths source name destination)
  install(CODE "
    if(IS_ABSOLUTE \"${CMAKE_INSTALL_DOCDIR}\")
      set(VELLORA_INSTALLED_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
    else()
      set(VELLORA_INSTALLED_DOCDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
    endif()
    set(destination \"${destination}\")
    if(NOT IS_ABSOLUTE \"\${destination}\")
      set(destination \"\${CMAKE_INSTALL_PREFIX}/\${destination}\")
    endif()
    set(scratch \"\$ENV{TMPDIR}\")
    if(scratch STREQUAL \"\")
      set(scratch /tmp)
    endif()
    string(RANDOM LENGTH 12 tag)
    set(scratch \"\${scratch}/vellora-install-\${tag}\")
    configure_file(\"${source}\" \"\${scratch}/${name}\" @ONLY)
    file(INSTALL DESTINATION \"\${destination}\" TYPE FILE FILES \"\${scratch}/${name}\")
    file(REMOVE_RECURSE \"\${scratch}\")
  ")
endfunction()
