# Manual pages: each program writes its own with --man, from the table its
# --help is written from, so the two cannot disagree. The build puts them in
# man/ of the build tree (PROGRAM.SECTION, read by `man -l` and the tests, and
# PROGRAM.SECTION.gz, installed under share/man/manSECTION).
if(CMAKE_SCRIPT_MODE_FILE)
  # Run by the build: PROGRAM --man into PAGE, then PAGE.gz.
  execute_process(COMMAND ${PROGRAM} --man OUTPUT_FILE ${PAGE}.new RESULT_VARIABLE Status)
  if(NOT Status EQUAL 0)
    file(REMOVE ${PAGE}.new)
    message(FATAL_ERROR "${PROGRAM} --man failed (${Status})")
  endif()
  file(RENAME ${PAGE}.new ${PAGE})
  # -n: no name or time in the header, so the same page gives the same bytes.
  execute_process(COMMAND ${GZIP} -9nc ${PAGE} OUTPUT_FILE ${PAGE}.gz RESULT_VARIABLE Status)
  if(NOT Status EQUAL 0)
    message(FATAL_ERROR "gzip ${PAGE} failed (${Status})")
  endif()
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  return()  # the programs that write the pages do not run here
endif()
find_program(STATMACH_GZIP gzip REQUIRED)
set(StatmachManDir ${PROJECT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${StatmachManDir})
set(StatmachManPages)
foreach(Page formconv:1 statmach-check:1 statmach-formc:1 statmach-export:1 statmach-render:1 statmach-diff:1
             statmach-merge:1 statmach-designer:1 statmach-demo:6 statmach-paths:1)
  string(REPLACE ":" ";" Page ${Page})
  list(GET Page 0 Program)
  list(GET Page 1 Section)
  if(NOT TARGET ${Program})
    continue()
  endif()
  set(Out ${StatmachManDir}/${Program}.${Section})
  add_custom_command(
    OUTPUT ${Out} ${Out}.gz
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${Program}> -DPAGE=${Out} -DGZIP=${STATMACH_GZIP}
            -P ${PROJECT_SOURCE_DIR}/cmake/ManPages.cmake
    DEPENDS ${Program} ${PROJECT_SOURCE_DIR}/cmake/ManPages.cmake
    COMMENT "Manual page ${Program}(${Section})"
    VERBATIM)
  list(APPEND StatmachManPages ${Out})
  if(STATMACH_INSTALL)
    # OPTIONAL: a tree that built some programs only installs their pages alone.
    install(FILES ${Out}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${Section} OPTIONAL)
  endif()
endforeach()
if(StatmachManPages)
  add_custom_target(man_pages ALL DEPENDS ${StatmachManPages})
endif()
