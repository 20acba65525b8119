# After Doxygen: how many public declarations have no comment, and the first
# of them. One is enough to fail: every public class and function of the
# installed headers says what it is for.
file(STRINGS "${LOG}" Lines REGEX "is not documented")
list(LENGTH Lines Count)
if(Count EQUAL 0)
  message(STATUS "docs: every public class and function is documented")
  return()
endif()
list(SUBLIST Lines 0 30 Shown)
string(JOIN "\n" Shown ${Shown})
message(FATAL_ERROR "docs: ${Count} public declarations have no comment (all in ${LOG}); write a // comment "
                    "directly above each (//@{ ... //@} lets one comment serve a getter and its setter):\n${Shown}")
