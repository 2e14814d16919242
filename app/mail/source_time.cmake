# morvik_source_time(OUT SOURCE_DIR): the latest time the program's sources are known to be from, in
# seconds since 1970 UTC: SOURCE_DATE_EPOCH when set (a build that can be reproduced), else the time
# of the commit checked out in SOURCE_DIR, else the date the sources carry (below). Never a clock:
# not this machine's, and not a file's time, which is only when the file was unpacked, copied or
# edited here. The clock setting takes no server time before this one, and a PC whose clock runs
# ahead, the very one to be set right, would then refuse the right time until long after it was
# built.
#
# Run as a script (cmake -DSOURCE_DIR=... -P source_time.cmake), it prints that time.

# The day of this release, at 00:00 UTC: set it anew with each release, to a day no later than the
# release's commit (scripts.source_time fails when it is later, or when the date beside it is not
# its own).
set(MORVIK_SOURCES_DATED 1796947200) # 2026-12-11

function(morvik_source_time out source_dir)
  if("$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(${out} $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
    return()
  endif()
  find_program(MORVIK_GIT git)
  if(MORVIK_GIT)
    file(REAL_PATH ${source_dir} here)
    # A clone owned by another user (a CI running as root) is refused by git as of "dubious
    # ownership". Building these sources runs their own CMake code anyway, so trusting their
    # repository for this one question opens nothing a hostile tree could not do already.
    set(git ${MORVIK_GIT} -c safe.directory=${here} -C ${here})
    # Only a repository of these sources: a source archive unpacked inside another repository (a
    # home kept in git) is not that repository's commit.
    execute_process(COMMAND ${git} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
    if(status EQUAL 0 AND NOT top STREQUAL "")
      file(REAL_PATH ${top} top)
    endif()
    if(status EQUAL 0 AND top STREQUAL here)
      execute_process(COMMAND ${git} log -1 --format=%ct
                      OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
      if(status EQUAL 0 AND time MATCHES "^[0-9]+$")
        set(${out} ${time} PARENT_SCOPE)
        return()
      endif()
    endif()
  endif()
  set(${out} ${MORVIK_SOURCES_DATED} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  morvik_source_time(time ${SOURCE_DIR})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${time})
endif()
