# Shared build helpers: warnings for our own code and one way to add a test.

# The warning set applies to our own targets only; third-party headers (Qt's included) come in as SYSTEM
# through their imported targets. Warnings become errors only with FARROWCAST_WERROR (the presets and CI
# turn it on): a packager's compiler and flags must never fail the build over a new warning.
function(farrowcast_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                                           -Woverloaded-virtual)
  if(FARROWCAST_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The shell's strings: a text literal becomes a QString only through QStringLiteral, QLatin1String or tr(),
# so every user-facing text is one tr() can find and no byte string changes encoding unseen.
function(farrowcast_qt_strings target)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
                                               QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endfunction()

# A library target of one layer, e.g. farrowcast_library(farrowcast_feed SOURCES ... LIBS ...).
function(farrowcast_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  # The web screens' library, loaded into the app at run time, links the layers too.
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  farrowcast_warnings(${name})
endfunction()

# A Qt library target of one of the app's layers: moc, uic and rcc run on its own sources, forms and
# resources (forms stay in the folder of the library that owns them).
# rcc's output registers its resources when its object file is linked, but in a static library nothing
# refers to that file and the linker leaves it out. So the resources form an object library whose
# objects go into every program that links the layer: they are there without a Q_INIT_RESOURCE anywhere.
# Programs only: a library loaded into the app finds them there and carries no second copy.
function(farrowcast_qt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  set(resources ${ARG_SOURCES})
  list(FILTER resources INCLUDE REGEX "\\.qrc$")
  list(FILTER ARG_SOURCES EXCLUDE REGEX "\\.qrc$")
  farrowcast_library(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS} PRIVATE_LIBS ${ARG_PRIVATE_LIBS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON)
  farrowcast_qt_strings(${name})
  if(resources)
    add_library(${name}_resources OBJECT ${resources})
    set_target_properties(${name}_resources PROPERTIES AUTORCC ON)
    target_link_libraries(${name}_resources PRIVATE Qt6::Core)
    target_sources(${name} INTERFACE
                   $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:$<TARGET_OBJECTS:${name}_resources>>)
  endif()
endfunction()

# farrowcast_add_test(NAME SOURCES a.cpp b.cpp LIBS lib... [LABELS core concurrent ...]
#                     [ENVIRONMENT VAR=value ...] [TIMEOUT seconds])
# Builds one GoogleTest executable and registers it with CTest as a single test.
function(farrowcast_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} farrowcast_test_support GTest::gtest GTest::gmock
                                        GTest::gtest_main)
  farrowcast_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}"
                                          ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()

# A libFuzzer target; CTest runs it for a few seconds over its seed corpus.
function(farrowcast_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  farrowcast_warnings(${name})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 10)
  endif()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-work)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${name}
           COMMAND $<TARGET_FILE:${name}> -max_total_time=${ARG_SECONDS} -timeout=10 -rss_limit_mb=2048
                   -print_final_stats=1 ${work} ${ARG_CORPUS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

# The suites of one layer's test folder: every *Test.cpp in <layer>_tests, and the *ConcurrencyTest.cpp
# files in <layer>_concurrency_tests, which also run under ThreadSanitizer.
function(farrowcast_layer_tests layer)
  file(GLOB unit CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  file(GLOB concurrent CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*ConcurrencyTest.cpp)
  list(REMOVE_ITEM unit ${concurrent} "")
  if(unit)
    farrowcast_add_test(${layer}_tests SOURCES ${unit} LIBS farrowcast_${layer} LABELS core)
  endif()
  if(concurrent)
    farrowcast_add_test(${layer}_concurrency_tests SOURCES ${concurrent} LIBS farrowcast_${layer}
                        LABELS core concurrent)
  endif()
endfunction()

# The Qt Test suites of one folder: every *Test.cpp becomes its own executable (each has its own
# QTEST_MAIN), labelled `ui` and run on the offscreen platform with private XDG folders.
# Suites named in SESSION_BUS run on a private session bus of their own (dbus-run-session).
# farrowcast_qt_tests(LIBS lib... [ENVIRONMENT VAR=value ...] [TIMEOUT seconds] [SESSION_BUS suite...])
function(farrowcast_qt_tests)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;ENVIRONMENT;SESSION_BUS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  file(GLOB suites CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(source ${suites})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} farrowcast_qt_test_support Qt6::Test)
    farrowcast_warnings(${name})
    set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}-home)
    # A runtime folder of its own too: the app's single-instance socket lives there, and two suites that
    # start the app at once must not hand over to each other.
    file(MAKE_DIRECTORY ${home}/runtime)
    file(CHMOD ${home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    if(name IN_LIST ARG_SESSION_BUS)
      add_test(NAME ${name} COMMAND dbus-run-session -- $<TARGET_FILE:${name}>
               WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    else()
      add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ui
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/runtime;${ARG_ENVIRONMENT}")
  endforeach()
endfunction()
