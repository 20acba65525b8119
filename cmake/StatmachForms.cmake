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
  else()
    set(Formc statmach-formc)
  endif()
  set(Dir ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_forms)
  file(MAKE_DIRECTORY ${Dir})
  set(Forms)
  foreach(Form IN LISTS ARGN)
    get_filename_component(Path "${Form}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(Stem "${Form}" NAME_WE)
    set(Header ${Dir}/${Stem}_form.h)
    set(Source ${Dir}/${Stem}_form.cpp)
    # The stamp is what the build compares with the form; the outputs keep
    # their time when their bytes stay the same.
    add_custom_command(
      OUTPUT ${Dir}/${Stem}_form.stamp ${Header} ${Source}
      COMMAND ${Formc} ${Path} -o ${Header} --embed ${Source}
      COMMAND ${CMAKE_COMMAND} -E touch ${Dir}/${Stem}_form.stamp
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
