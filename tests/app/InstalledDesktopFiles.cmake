# Installs the build into a fresh prefix and checks what the desktop reads there: the binary, the launcher
# entry (desktop-file-validate), the metainfo (appstreamcli, offline), the icon and the licence of the face
# built into the app; and the web screens' library in <libdir>/farrowcast, the only part that links the web
# engine.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P InstalledDesktopFiles.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE status
                OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(id org.farrowcast.Farrowcast)
foreach(path bin/farrowcast share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml
             share/icons/hicolor/scalable/apps/${id}.svg share/doc/farrowcast/fonts/LICENSE-Apache-2.0.txt)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# Both plugins in the one plugin folder, <libdir>/farrowcast.
file(GLOB_RECURSE web_library ${PREFIX}/farrowcast-web.so)
if(NOT web_library MATCHES "^${PREFIX}/lib[^/]*(/[^/]+)?/farrowcast/farrowcast-web.so$")
  message(FATAL_ERROR "the web screens' library is not installed in <libdir>/farrowcast: ${web_library}")
endif()
get_filename_component(plugin_folder ${web_library} DIRECTORY)
if(NOT EXISTS ${plugin_folder}/libfarrowcast_sounds.so)
  message(FATAL_ERROR "the sound player is not installed beside the web screens' library in ${plugin_folder}")
endif()
execute_process(COMMAND ldd ${PREFIX}/bin/farrowcast OUTPUT_VARIABLE linked)
if(linked MATCHES "WebEngine")
  message(FATAL_ERROR "the binary links the web engine:\n${linked}")
endif()
execute_process(COMMAND ldd ${web_library} OUTPUT_VARIABLE linked)
if(NOT linked MATCHES "libQt6WebEngineWidgets")
  message(FATAL_ERROR "the web screens' library does not link the web engine:\n${linked}")
endif()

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
