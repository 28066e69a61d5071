# Installs the build into a fresh prefix and checks what the desktop reads there: the binary, the launcher
# entry (desktop-file-validate), the metainfo (appstreamcli, offline), the icon and the licence of the face
# built into the app.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P InstalledDesktopFiles.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE status
                OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(id org.farrowcast.Farrowcast)
foreach(path bin/farrowcast share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml
             share/icons/hicolor/scalable/apps/${id}.svg share/doc/farrowcast/fonts/LICENSE-Apache-2.0.txt
             lib/farrowcast/libfarrowcast_sounds.so)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

execute_process(COMMAND desktop-file-validate ${PREFIX}/share/applications/${id}.desktop
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${output}")
endif()
execute_process(COMMAND appstreamcli validate --no-net ${PREFIX}/share/metainfo/${id}.metainfo.xml
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${output}")
endif()
file(READ ${PREFIX}/share/icons/hicolor/scalable/apps/${id}.svg icon)
if(NOT icon MATCHES "<svg ")
  message(FATAL_ERROR "the icon is no SVG")
endif()
