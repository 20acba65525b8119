# Run as a script by statmach_add_forms after the compiler: keeps the stamp
# taken before it read the form, unless the form was saved since, in which
# case no stamp is left and the next build compiles the form again.
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED STATMACH_STAMP_NEW)
  # A header of the same name beside the form (the designer's File > Generate
  # header writes one there) is what a source beside it includes first: one
  # that is not what the form gives now would be compiled instead of this one.
  if(EXISTS "${STATMACH_BESIDE}")
    file(READ "${STATMACH_BESIDE}" beside)
    file(READ "${STATMACH_HEADER}" built)
    if(NOT beside STREQUAL built)
      file(REMOVE "${STATMACH_STAMP_NEW}")
      message(FATAL_ERROR "${STATMACH_BESIDE} is not what ${STATMACH_FORM} gives now, and a source beside it "
                          "would include it instead of ${STATMACH_HEADER}: remove it, or write it again "
                          "(the designer's File > Generate header, or statmach-formc)")
    endif()
  endif()
  if("${STATMACH_FORM}" IS_NEWER_THAN "${STATMACH_STAMP_NEW}")
    file(REMOVE "${STATMACH_STAMP_NEW}" "${STATMACH_STAMP}")
  else()
    file(RENAME "${STATMACH_STAMP_NEW}" "${STATMACH_STAMP}")
  endif()
  return()
endif()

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
  elseif(NOT STATMACH_BUILD_TOOLS)
    message(FATAL_ERROR "statmach_check_forms(${TARGET}): this statmach has no statmach-check; "
                        "it was built without its tools (STATMACH_BUILD_TOOLS=OFF)")
  else()
    set(checker statmach-check)
  endif()
  set(options)
  if(ARG_WERROR)
    list(APPEND options --werror)
  endif()
  set(stamps)
  # Ninja makes an output's folder itself; Make does not.
  file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/statmach-check/${TARGET}")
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

# statmach_add_forms(TARGET FORM...): the designed forms of a program.
#
# For each form NAME.dfm (text or binary) the build runs statmach-formc, again
# whenever the form changes, and gives TARGET
#   - NAME_form.h: the form's base class <FormClass>Base, with a field per
#     component and a pure virtual member per handler (include it, derive the
#     form's class from it and write the handlers);
#   - the form's bytes as the form resource of its class, registered before
#     main, so Application->CreateForm(Form) reads it with nothing else to call.
# The generated headers' folder is added to TARGET's include path. A header is
# only rewritten when its bytes change, so touching a form rebuilds nothing else.
function(statmach_add_forms TARGET)
  if(NOT TARGET ${TARGET})
    message(FATAL_ERROR "statmach_add_forms: there is no target ${TARGET}")
  endif()
  if(ARGC LESS 2)
    message(FATAL_ERROR "statmach_add_forms: no form given for ${TARGET}")
  endif()
  # The installed compiler, or in the project's own tree the one it builds
  # (which may be defined after the caller).
  if(TARGET Statmach::statmach-formc)
    set(Formc Statmach::statmach-formc)
  elseif(NOT STATMACH_BUILD_TOOLS)
    message(FATAL_ERROR "statmach_add_forms(${TARGET}): this statmach has no form compiler; "
                        "it was built without its tools (STATMACH_BUILD_TOOLS=OFF)")
  else()
    set(Formc statmach-formc)
  endif()
  set(Dir ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_forms)
  file(MAKE_DIRECTORY ${Dir})
  set(Forms)
  set(Stems)
  foreach(Form IN LISTS ARGN)
    get_filename_component(Path "${Form}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    # The header's name as the designer and statmach-formc give it: the file's
    # name without ".dfm" (cross.walk.dfm: cross.walk_form.h; x.one: x.one_form.h).
    get_filename_component(Stem "${Form}" NAME)
    get_filename_component(FormDir "${Path}" DIRECTORY)
    string(REGEX REPLACE "\\.[dD][fF][mM]$" "" Stem "${Stem}")
    if(Stem IN_LIST Stems)
      list(FIND Stems "${Stem}" At)
      list(GET Forms ${At} Other)
      message(FATAL_ERROR "statmach_add_forms(${TARGET}): ${Other} and ${Path} would both be compiled to "
                          "${Stem}_form.h; give one of the forms another name")
    endif()
    list(APPEND Stems "${Stem}")
    set(Header ${Dir}/${Stem}_form.h)
    set(Source ${Dir}/${Stem}_form.cpp)
    # The stamp is what the build compares with the form. It is taken before
    # the compiler reads the form and kept only when the compiler succeeds and
    # the form was not saved meanwhile (Ninja would otherwise take the new
    # save as built); the outputs keep their time when their bytes stay the
    # same, and carry the time of reading when they change.
    add_custom_command(
      OUTPUT ${Dir}/${Stem}_form.stamp ${Header} ${Source}
      COMMAND ${CMAKE_COMMAND} -E touch ${Dir}/${Stem}_form.stamp.new
      COMMAND ${Formc} ${Path} -o ${Header} --embed ${Source}
      COMMAND ${CMAKE_COMMAND} -DSTATMACH_FORM=${Path} -DSTATMACH_STAMP_NEW=${Dir}/${Stem}_form.stamp.new
              -DSTATMACH_STAMP=${Dir}/${Stem}_form.stamp -DSTATMACH_HEADER=${Header}
              -DSTATMACH_BESIDE=${FormDir}/${Stem}_form.h -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
      DEPENDS ${Path} ${Formc}
      COMMENT "Generating ${Stem}_form.h from ${Form}"
      VERBATIM)
    target_sources(${TARGET} PRIVATE ${Header} ${Source})
    list(APPEND Forms ${Path})
  endforeach()
  target_include_directories(${TARGET} PUBLIC $<BUILD_INTERFACE:${Dir}>)
  # With the diagram checks installed, a broken diagram fails the build too.
  if(COMMAND statmach_check_forms)
    statmach_check_forms(${TARGET} ${Forms})
  endif()
endfunction()

# statmach_add_form_tests(TARGET FORM CLASS HEADER [MACHINE NAME] [NO_CTEST])
#
# A GoogleTest program TARGET with one test per run that covers the
# connectors of FORM's diagram (statmach-paths --format gtest, again whenever
# the form changes). Each test makes the program's own form class CLASS
# (declared in HEADER, derived from the base statmach_add_forms writes) with a
# subclass that answers each decision as the run says; every other handler
# is the program's. The machine runs headless to the run's end, and the test
# expects the states the diagram plans, in order, and no exception routed: a
# handler that sends the machine elsewhere fails naming the state expected
# and the one entered. Link TARGET with what defines CLASS (and a headless
# backend); the tests are registered with CTest unless NO_CTEST is given.
function(statmach_add_form_tests TARGET FORM CLASS HEADER)
  cmake_parse_arguments(PARSE_ARGV 4 ARG "NO_CTEST" "MACHINE" "")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "statmach_add_form_tests(${TARGET}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(TARGET Statmach::statmach-paths)
    set(Paths Statmach::statmach-paths)
  else()
    set(Paths statmach-paths)
  endif()
  if(NOT TARGET GTest::gtest_main)
    find_package(GTest REQUIRED)
  endif()
  get_filename_component(Path "${FORM}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(Source ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_paths.cpp)
  set(Machine)
  if(ARG_MACHINE)
    set(Machine --machine ${ARG_MACHINE})
  endif()
  add_custom_command(
    OUTPUT ${Source}
    COMMAND ${Paths} ${Machine} --format gtest --class ${CLASS} --header ${HEADER} -o ${Source} ${Path}
    DEPENDS ${Path} ${Paths}
    COMMENT "Generating the tests of ${CLASS} from the runs that cover ${FORM}"
    VERBATIM)
  add_executable(${TARGET} ${Source})
  target_link_libraries(${TARGET} PRIVATE GTest::gtest GTest::gtest_main)
  # What the build writes must compile cleanly under the usual warnings.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${TARGET} PRIVATE -Wall -Wextra -Werror)
  endif()
  if(NOT ARG_NO_CTEST)
    include(GoogleTest)
    gtest_discover_tests(${TARGET} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
