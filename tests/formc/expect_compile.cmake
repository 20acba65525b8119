# Compiles one source against a form's generated header and checks the
# outcome: whether it compiles at all, and what the compiler names.
#   cmake -DCXX=compiler -DSOURCE=file.cpp -DINCLUDES="dir;dir" -DEXPECT=pass|fail
#         [-DMATCH=regex] [-DDEFINES="NAME;NAME"]
#         [-DFORMC=statmach-formc -DFORM=x.dfm -DRENAME_FROM=Old -DRENAME_TO=New -DWORK=dir]
#         -P expect_compile.cmake
# With SCAFFOLD, the form's scaffold and header are written into WORK first and
# SOURCE is WORK/Unit.cpp, with a use of the form class so its registration is built.
# With FORMC, the form is first copied with the component Old renamed New and
# its header written into WORK, which comes first on the include path.
set(Includes)
if(SCAFFOLD)
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  get_filename_component(Stem "${FORM}" NAME_WE)
  execute_process(COMMAND "${SCAFFOLD}" "${FORM}" --scaffold "${WORK}" RESULT_VARIABLE S1 OUTPUT_QUIET ERROR_VARIABLE Err)
  execute_process(COMMAND "${SCAFFOLD}" "${FORM}" -o "${WORK}/${Stem}_form.h" RESULT_VARIABLE S2 ERROR_VARIABLE Err2)
  if(NOT S1 EQUAL 0 OR NOT S2 EQUAL 0)
    message(FATAL_ERROR "statmach-formc failed: ${Err}${Err2}")
  endif()
  file(READ "${WORK}/Unit.h" Unit)
  string(REGEX MATCH "class ([A-Za-z_0-9]+) :" Ignored "${Unit}")
  file(APPEND "${WORK}/Unit.cpp" "\nplatform::TForm* MakeForm(platform::TComponent* Owner) { return new ${CMAKE_MATCH_1}(Owner); }\n")
  set(SOURCE "${WORK}/Unit.cpp")
  list(APPEND Includes "-I${WORK}")
elseif(FORMC)
  file(READ "${FORM}" Text)
  set(Old "${RENAME_FROM}")
  set(New "${RENAME_TO}")
  string(REGEX REPLACE "([^A-Za-z0-9_])${Old}([^A-Za-z0-9_])" "\\1${New}\\2" Text "${Text}")
  file(MAKE_DIRECTORY "${WORK}")
  get_filename_component(Stem "${FORM}" NAME_WE)
  file(WRITE "${WORK}/${Stem}.dfm" "${Text}")
  execute_process(COMMAND "${FORMC}" "${WORK}/${Stem}.dfm" -o "${WORK}/${Stem}_form.h" RESULT_VARIABLE Status ERROR_VARIABLE Err)
  if(NOT Status EQUAL 0)
    message(FATAL_ERROR "statmach-formc failed on the renamed form: ${Err}")
  endif()
  list(APPEND Includes "-I${WORK}")
endif()
foreach(Dir IN LISTS INCLUDES)
  list(APPEND Includes "-I${Dir}")
endforeach()
set(Defines)
foreach(D IN LISTS DEFINES)
  list(APPEND Defines "-D${D}")
endforeach()
execute_process(
  COMMAND "${CXX}" -std=c++20 -fsyntax-only -Wall -Wextra -Wsuggest-override -Werror ${Defines} ${Includes} "${SOURCE}"
  RESULT_VARIABLE Status OUTPUT_VARIABLE Out ERROR_VARIABLE Err)
set(Said "${Out}${Err}")
if(EXPECT STREQUAL "pass")
  if(NOT Status EQUAL 0)
    message(FATAL_ERROR "${SOURCE} should compile with ${CXX}, but:\n${Said}")
  endif()
else()
  if(Status EQUAL 0)
    message(FATAL_ERROR "${SOURCE} compiled with ${CXX}, but it must not")
  endif()
  if(MATCH AND NOT Said MATCHES "${MATCH}")
    message(FATAL_ERROR "the compiler refused ${SOURCE} without naming '${MATCH}':\n${Said}")
  endif()
endif()
