# Form files in the build, for the project's own tree and for users of the
# installed package (StatmachConfig.cmake includes this file).
#
# statmach_check_forms(TARGET [WERROR] FORM...)
#   Checks the state diagrams of each FORM (text or binary form file, relative
#   to the current source folder) with statmach-check before TARGET is built,
#   and again whenever the form or the checker changes. An error fails the
#   build with FILE:LINE: lines, which compilers' and IDEs' error parsers pick
#   up; warnings and notes are shown and pass, unless WERROR is given.
function(statmach_check_forms TARGET)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "WERROR" "" "")
  if(NOT TARGET ${TARGET})
    message(FATAL_ERROR "statmach_check_forms: there is no target ${TARGET}")
  endif()
  if(NOT ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "statmach_check_forms(${TARGET}): no form to check")
  endif()
  # The installed program, or the one this tree builds.
  if(TARGET Statmach::statmach-check)
    set(checker Statmach::statmach-check)
  else()
    set(checker statmach-check)
  endif()
  set(options)
  if(ARG_WERROR)
    list(APPEND options --werror)
  endif()
  set(stamps)
  foreach(form IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(path "${form}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH shown "${CMAKE_CURRENT_SOURCE_DIR}" "${path}")
    string(MAKE_C_IDENTIFIER "${shown}" id)
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/statmach-check/${TARGET}/${id}.checked")
    # The stamp is touched only when the check passes: a failed form is
    # checked again at the next build.
    add_custom_command(
      OUTPUT "${stamp}"
      COMMAND $<TARGET_FILE:${checker}> ${options} "${path}"
      COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
      DEPENDS "${path}" $<TARGET_FILE:${checker}>
      COMMENT "Checking the diagrams of ${shown}"
      VERBATIM)
    list(APPEND stamps "${stamp}")
  endforeach()
  add_custom_target(${TARGET}_statmach_check DEPENDS ${stamps})
  if(NOT checker MATCHES "::")
    add_dependencies(${TARGET}_statmach_check ${checker})
  endif()
  add_dependencies(${TARGET} ${TARGET}_statmach_check)
endfunction()
