# Runs `farrowcast-feed --check` (TOOL) over every corpus document, the reader's damaged documents and the
# check's hostile ones, as text and as JSON, and compares each output with its golden file in GOLDEN_DIR
# (<set>/<document>.txt and .json); the exit status is 1 when the golden text has findings, else 0. With
# -DUPDATE=ON the golden files are written instead. Every failed check is reported, then the test fails.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Dates are checked in fixed locales; the environment's must not matter.
set(ENV{TZ} America/New_York)
set(ENV{LC_ALL} de_DE.UTF-8)
set(ENV{LANG} de_DE.UTF-8)

function(check_document set document relative)
  foreach(form txt json)
    set(golden ${GOLDEN_DIR}/${set}/${relative}.${form})
    set(output ${WORK}/${set}/${relative}.${form})
    get_filename_component(folder ${output} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    if(form STREQUAL "json")
      set(options --check --json)
    else()
      set(options --check)
    endif()
    execute_process(COMMAND ${TOOL} ${options} ${document} OUTPUT_FILE ${output} ERROR_VARIABLE stderr
                    RESULT_VARIABLE status)
    if(UPDATE)
      get_filename_component(folder ${golden} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(COPY_FILE ${output} ${golden})
      continue()
    endif()
    if(NOT EXISTS ${golden})
      message(SEND_ERROR "${set}/${relative}: no golden file ${golden}")
      continue()
    endif()
    file(READ ${GOLDEN_DIR}/${set}/${relative}.txt text)
    if(text MATCHES ", 0 findings\n$")
      set(expected_status 0)
    else()
      set(expected_status 1)
    endif()
    if(NOT "${status}" STREQUAL "${expected_status}")
      message(SEND_ERROR "${set}/${relative} (${form}): exit status ${status}, expected ${expected_status}; "
                         "stderr: ${stderr}")
    endif()
    file(READ ${output} got)
    file(READ ${golden} want)
    if(NOT got STREQUAL want)
      message(SEND_ERROR "${set}/${relative} (${form}): output differs from ${golden} (see ${output})")
    endif()
  endforeach()
endfunction()

function(check_set set folder pattern)
  file(GLOB_RECURSE documents RELATIVE ${folder} ${folder}/${pattern})
  list(FILTER documents EXCLUDE REGEX "README\\.md$")
  list(LENGTH documents count)
  if(count EQUAL 0)
    message(SEND_ERROR "no documents in ${folder}")
  endif()
  foreach(relative ${documents})
    check_document(${set} ${folder}/${relative} ${relative})
  endforeach()
endfunction()

check_set(corpus ${CORPUS_DIR} "*")
check_set(reader ${READER_GOLDEN_DIR} "*.xml")
check_set(hostile ${GOLDEN_DIR}/hostile "*.xml")
if(UPDATE)
  return()
endif()

function(expect name expected_status stdout_pattern)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr RESULT_VARIABLE status)
  if(NOT "${status}" STREQUAL "${expected_status}" OR NOT stdout MATCHES "${stdout_pattern}")
    message(SEND_ERROR "${name}: exit status ${status} (expected ${expected_status}), stdout: ${stdout}"
                       "stderr: ${stderr}")
  endif()
endfunction()

# A feed that cannot be read at all is status 2, with nothing on stdout.
expect(missing_file 2 "^$" ${TOOL} --check ${WORK}/no-such-feed.xml)
expect(folder 2 "^$" ${TOOL} --check ${WORK})
expect(file_address 2 "^$" ${TOOL} --check --json file:///etc/passwd)
expect(refused_download 2 "^$" ${TOOL} --check http://127.0.0.1:1/farrowcast.xml)
# --check takes --json, not --list, once each; --help names both.
expect(check_and_list 2 "^$" ${TOOL} --check --list ${GOLDEN_DIR}/hostile/empty_file.xml)
expect(check_twice 2 "^$" ${TOOL} --check --check ${GOLDEN_DIR}/hostile/empty_file.xml)
expect(json_first 1 "\"findings\"" ${TOOL} --json --check ${GOLDEN_DIR}/hostile/empty_file.xml)
expect(help 0 "--check.*--json" ${TOOL} --help)

# A token near the reader's limit, and one past it, which also breaks the document there.
string(REPEAT "a" 2097152 filler)
set(item "<item><title>T</title><link>http://show.test/</link><pubDate>Tue, 02 Dec 2014 10:00:00 -0500</pubDate>")
file(WRITE ${WORK}/long_token.xml "<rss><channel>${item}<enclosure url=\"http://show.test/${filler}\"/></item>")
file(APPEND ${WORK}/long_token.xml "</channel></rss>")
expect(long_token 1 "^feed: a tag, comment or declaration of 20971[0-9][0-9] bytes, near the reader's limit of 4194304 bytes\n1 item, 1 finding\n$"
       ${TOOL} --check ${WORK}/long_token.xml)
file(WRITE ${WORK}/too_long_token.xml "<rss><channel>${item}<enclosure url=\"http://show.test/1.mp3\"/></item>")
file(APPEND ${WORK}/too_long_token.xml "<!--${filler}${filler}${filler}-->${item}</item></channel></rss>")
expect(too_long_token 1 "near the reader's limit of 4194304 bytes\nfeed: not well-formed .*token longer than 4194304 bytes.*1 item, 2 findings\n$"
       ${TOOL} --check ${WORK}/too_long_token.xml)

# Past the download cap the app stops reading: the items that ended before are listed, and checked; the
# fourth, whose description goes on past the cap, is not.
string(REPEAT "d" 1048576 description)
file(WRITE ${WORK}/over_cap.xml "<rss><channel>\n")
foreach(number 1 2 3)
  file(APPEND ${WORK}/over_cap.xml "${item}<enclosure url=\"http://show.test/${number}.mp3\"/></item>\n")
endforeach()
file(APPEND ${WORK}/over_cap.xml "<item><title>Endless</title><description>")
foreach(round RANGE 1 65)
  file(APPEND ${WORK}/over_cap.xml "${description}")
endforeach()
expect(over_cap 1 "^feed: larger than the app's download cap of 67108864 bytes: the app stops there and lists 3 items that ended before\n3 items, 1 finding\n$"
       ${TOOL} --check ${WORK}/over_cap.xml)
