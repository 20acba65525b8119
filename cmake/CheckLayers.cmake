# Fails when a file of the platform or of the components includes a header of
# a layer above its own (or a backend includes the other backend). Run by the
# build (target check_layers) with -DROOT=<source dir> -DSTAMP=<file>.
#
# Layers, lowest first; a file may include headers of its own layer and below:
#   1 core       Types, Exception, Component, Identifier, Reflection, Event, Encoding, Scope,
#                Messages, Forward; Stream/
#   2 graphics   Graphics/
#   3 controls   WindowSystem; Controls/ (they meet the designer through
#                Controls/DesignHook.h and the loop through Controls/FormHost.h)
#   4 application Application, Dialogs, Register, Designer, DesignerEdits and
#                FormHistory (the designer engine, its edits and its undo history)
#   5 statmach   the components (statmach/): no backend
#   6 backends   backend/Headless, backend/Sdl: neither includes the other

# Each layer: its rank, its name and the patterns of the paths in it, by commas.
set(Layers
  "1,core,^platform/(Types|Exception|Component|Identifier|Reflection|Event|Encoding|Messages|Forward|Scope)\\.(h|cpp)$,^platform/Stream/"
  "2,graphics,^platform/Graphics/"
  "3,controls,^platform/WindowSystem\\.(h|cpp)$,^platform/Controls/"
  "4,application,^platform/(Application|Dialogs|Register|Designer|DesignerEdits|FormHistory)\\.(h|cpp)$"
  "5,statmach,^statmach/"
  "6,headless,^platform/backend/Headless"
  "6,sdl,^platform/backend/Sdl")

function(layer_of Path OutLayer OutName)
  foreach(Entry IN LISTS Layers)
    string(REPLACE "," ";" Entry "${Entry}")
    list(POP_FRONT Entry Rank Name)
    foreach(Pattern IN LISTS Entry)
      if(Path MATCHES "${Pattern}")
        set(${OutLayer} ${Rank} PARENT_SCOPE)
        set(${OutName} ${Name} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${OutLayer} 0 PARENT_SCOPE)
  set(${OutName} "" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE Files RELATIVE "${ROOT}" "${ROOT}/platform/*.h" "${ROOT}/platform/*.cpp"
     "${ROOT}/statmach/*.h" "${ROOT}/statmach/*.cpp")
set(Faults "")
foreach(F IN LISTS Files)
  layer_of("${F}" Layer Name)
  if(Layer EQUAL 0)
    string(APPEND Faults "  ${F}: belongs to no layer (place it in cmake/CheckLayers.cmake)\n")
    continue()
  endif()
  file(STRINGS "${ROOT}/${F}" Lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(L IN LISTS Lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" Inc "${L}")
    if(NOT Inc MATCHES "^(platform|statmach)/")
      continue()
    endif()
    layer_of("${Inc}" IncLayer IncName)
    if(IncLayer EQUAL 0)
      string(APPEND Faults "  ${F}: includes ${Inc}, which belongs to no layer\n")
    elseif(IncLayer GREATER Layer OR (IncLayer EQUAL 6 AND NOT IncName STREQUAL Name))
      string(APPEND Faults "  ${F} (${Name}) includes ${Inc} (${IncName})\n")
    endif()
  endforeach()
endforeach()
if(Faults)
  message(FATAL_ERROR "Includes against the layers:\n${Faults}")
endif()
file(WRITE "${STAMP}" "layers checked\n")
