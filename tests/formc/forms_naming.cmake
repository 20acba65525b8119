# statmach_add_forms as a user's project meets it, configured and built with
# the build tree's compiler:
#   cmake -DFORMC=statmach-formc -DCHECK=statmach-check -DFORMS_CMAKE=StatmachForms.cmake
#         -DFORM=x.dfm -DWORK=dir -P forms_naming.cmake
# - cross.walk.dfm gives cross.walk_form.h, as the designer names it, and
#   x.one and x.two give headers of their own;
# - two forms that would give one header are refused at configure time with
#   both names, not with an internal error;
# - a form saved while the compiler runs (after it read the form) is compiled
#   again by the next build.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/src/a" "${WORK}/src/b")
file(READ "${FORM}" Text)
foreach(Name cross.walk.dfm x.one x.two a/main.dfm b/main.dfm)
  file(WRITE "${WORK}/src/${Name}" "${Text}")
endforeach()
# A compiler that reads the form, then sees it saved again before it ends.
file(WRITE "${WORK}/formc.sh" "#!/bin/sh\n\"${FORMC}\" \"$@\" || exit $?\nif [ -f \"${WORK}/save-while-running\" ]; then touch \"$1\"; fi\n")
file(CHMOD "${WORK}/formc.sh" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE "${WORK}/src/main.cpp" "int main() { return 0; }\n")

function(project_with Forms Dir Result Output)
  file(WRITE "${WORK}/src/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)\nproject(naming CXX)\n"
       "add_executable(Statmach::statmach-formc IMPORTED)\n"
       "set_target_properties(Statmach::statmach-formc PROPERTIES IMPORTED_LOCATION \"${WORK}/formc.sh\")\n"
       "add_executable(Statmach::statmach-check IMPORTED)\n"
       "set_target_properties(Statmach::statmach-check PROPERTIES IMPORTED_LOCATION \"${CHECK}\")\n"
       "include(\"${FORMS_CMAKE}\")\n"
       "add_library(app STATIC main.cpp)\n"
       "statmach_add_forms(app ${Forms})\n")
  file(REMOVE_RECURSE "${WORK}/${Dir}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK}/src" -B "${WORK}/${Dir}" -G Ninja
                  RESULT_VARIABLE R OUTPUT_VARIABLE O ERROR_VARIABLE E)
  set(${Result} ${R} PARENT_SCOPE)
  set(${Output} "${O}${E}" PARENT_SCOPE)
endfunction()

function(build Dir Output)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}/${Dir}" --target app_statmach_check -- -v
                  RESULT_VARIABLE R OUTPUT_VARIABLE O ERROR_VARIABLE E)
  if(NOT R EQUAL 0)
    message(FATAL_ERROR "the build failed: ${O}${E}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}/${Dir}" --target
                  app_forms/cross.walk_form.stamp app_forms/x.one_form.stamp app_forms/x.two_form.stamp
                  RESULT_VARIABLE R OUTPUT_VARIABLE O ERROR_VARIABLE E)
  if(NOT R EQUAL 0)
    message(FATAL_ERROR "the build failed: ${O}${E}")
  endif()
  set(${Output} "${O}" PARENT_SCOPE)
endfunction()

project_with("cross.walk.dfm x.one x.two" good Result Output)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "three forms of distinct names were refused: ${Output}")
endif()
build(good First)
foreach(Header cross.walk_form.h x.one_form.h x.two_form.h)
  if(NOT EXISTS "${WORK}/good/app_forms/${Header}")
    message(FATAL_ERROR "no ${Header}: ${First}")
  endif()
endforeach()

# Saved while the compiler runs: the next build compiles it again.
file(TOUCH "${WORK}/save-while-running")
file(TOUCH "${WORK}/src/x.one")
build(good Second)
file(REMOVE "${WORK}/save-while-running")
build(good Third)
if(NOT Third MATCHES "Generating x.one_form.h")
  message(FATAL_ERROR "a form saved while the compiler ran was not compiled again: ${Third}")
endif()
build(good Fourth)
if(Fourth MATCHES "Generating")
  message(FATAL_ERROR "an unchanged form was compiled again: ${Fourth}")
endif()

project_with("a/main.dfm b/main.dfm" clash Result Output)
# CMake folds a long message over several lines, wherever the paths make it.
string(REGEX REPLACE "[ \t\r\n]+" " " Flat "${Output}")
if(Result EQUAL 0 OR NOT Flat MATCHES "a/main.dfm and" OR NOT Flat MATCHES "b/main.dfm would both"
   OR NOT Flat MATCHES "main_form.h")
  message(FATAL_ERROR "two forms of one header name were not refused with both names: ${Output}")
endif()
if(Output MATCHES "internal error")
  message(FATAL_ERROR "an internal error: ${Output}")
endif()

# A header beside the form, as the designer's File > Generate header writes
# it: the same as the build's, the build goes on; once the form changes
# without it, the build stops and says which file to remove or write again
# (a source beside it would include the stale one first).
function(build_one Dir Result Output)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}/${Dir}" --target app_forms/x.two_form.stamp
                  RESULT_VARIABLE R OUTPUT_VARIABLE O ERROR_VARIABLE E)
  set(${Result} ${R} PARENT_SCOPE)
  string(REGEX REPLACE "[ \t\r\n]+" " " Flat "${O}${E}")
  set(${Output} "${Flat}" PARENT_SCOPE)
endfunction()
project_with("x.two" beside Result Output)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "one form was refused: ${Output}")
endif()
execute_process(COMMAND "${FORMC}" "${WORK}/src/x.two" -o "${WORK}/src/x.two_form.h" RESULT_VARIABLE R)
if(NOT R EQUAL 0)
  message(FATAL_ERROR "statmach-formc could not write the header beside x.two")
endif()
build_one(beside R Output)
if(NOT R EQUAL 0)
  message(FATAL_ERROR "a header beside the form, the same as the build's, stopped the build: ${Output}")
endif()
file(READ "${WORK}/src/x.two" Two)
string(REPLACE "object Go: TStateTransition" "object Went: TStateTransition" Changed "${Two}")
string(REPLACE "= Go\n" "= Went\n" Changed "${Changed}")
if(Changed STREQUAL Two)
  message(FATAL_ERROR "the test form has no transition Go to rename")
endif()
file(WRITE "${WORK}/src/x.two" "${Changed}")
build_one(beside R Output)
if(R EQUAL 0 OR NOT Output MATCHES "x.two_form.h is not what" OR NOT Output MATCHES "remove it, or write it again")
  message(FATAL_ERROR "a stale header beside the form was not refused: ${Output}")
endif()
file(REMOVE "${WORK}/src/x.two_form.h")
build_one(beside R Output)
if(NOT R EQUAL 0)
  message(FATAL_ERROR "with the stale header gone the build still failed: ${Output}")
endif()
