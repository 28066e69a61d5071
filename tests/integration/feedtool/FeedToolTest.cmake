# Runs farrowcast-feed (TOOL) and checks its output; every failed check is reported, then the test fails.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures 0)

function(check_run name expected_status expected_output)
  execute_process(COMMAND ${ARGN} OUTPUT_FILE ${WORK}/${name}.out ERROR_FILE ${WORK}/${name}.err
                  RESULT_VARIABLE status)
  file(READ ${WORK}/${name}.err stderr)
  if(NOT "${status}" STREQUAL "${expected_status}")
    message(SEND_ERROR "${name}: exit status ${status}, expected ${expected_status}; stderr: ${stderr}")
    return()
  endif()
  if(expected_output)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name}.out ${expected_output}
                    RESULT_VARIABLE differs)
    if(differs)
      message(SEND_ERROR "${name}: output differs from ${expected_output} (see ${WORK}/${name}.out)")
    endif()
  endif()
endfunction()

function(check_fails name expected_status stderr_pattern)
  check_run(${name} ${expected_status} "" ${ARGN})
  file(READ ${WORK}/${name}.err stderr)
  file(SIZE ${WORK}/${name}.out stdout_size)
  if(NOT stderr MATCHES "${stderr_pattern}" OR NOT stdout_size EQUAL 0)
    message(SEND_ERROR "${name}: expected no output and an error matching '${stderr_pattern}', got: ${stderr}")
  endif()
endfunction()

# Every golden document prints exactly its expected records, broken ones included (they exit 0 too).
file(GLOB documents ${GOLDEN_DIR}/*.xml)
foreach(document ${documents})
  get_filename_component(name ${document} NAME_WE)
  check_run(${name} 0 ${GOLDEN_DIR}/${name}.json ${TOOL} ${document})
endforeach()

# Every byte that needs an escape, at every position in a value's 8-byte words and in its last bytes.
check_run(escapes_at_every_word_offset 0 ${HERE}/escapes_at_every_word_offset.json
          ${TOOL} ${HERE}/escapes_at_every_word_offset.xml)
# Every character a terminal would act on or that would reorder the line it shows (DEL, C1 controls, line
# separators, bidirectional controls) at every such position, beside neighbours of theirs that stay as they are.
check_run(terminal_controls_at_every_word_offset 0 ${HERE}/terminal_controls_at_every_word_offset.json
          ${TOOL} ${HERE}/terminal_controls_at_every_word_offset.xml)

# The list rows: titles as collected, dates converted in the given locale and zone, null when not a date.
check_run(list_rows 0 ${HERE}/list_rows.json
          ${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C LANG=C ${TOOL} --list ${GOLDEN_DIR}/pubdate_last_child_keeps_text_after_item_end.xml)
check_run(list_rows_without_dates 0 ${HERE}/list_rows_without_dates.json
          ${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C ${TOOL} --list ${GOLDEN_DIR}/broken_inside_third_item_keeps_two_records.xml)

check_fails(missing_file 1 "cannot read .*no-such-feed.xml" ${TOOL} ${WORK}/no-such-feed.xml)
check_fails(folder 1 "cannot read" ${TOOL} ${WORK})
check_fails(file_address 1 "only http:// and https://" ${TOOL} file:///etc/passwd)
check_fails(no_arguments 2 "usage: farrowcast-feed" ${TOOL})
check_fails(unknown_option 2 "usage: farrowcast-feed" ${TOOL} --json ${GOLDEN_DIR}/no_items_gives_no_records.xml)
check_fails(two_sources 2 "usage: farrowcast-feed" ${TOOL} a.xml b.xml)
