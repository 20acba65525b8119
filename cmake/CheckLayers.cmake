# Fails when a file of the platform or of the components includes a header of
# a layer above its own (or a backend includes the other backend). Run by the
# build (target check_layers) with -DROOT=<source dir> -DSTAMP=<file>.
#
# Layers, lowest first; a file may include headers of its own layer and below:
#   1 core       Types, Exception, Component, Reflection, Event, Encoding, Scope,
#                Messages, Forward; Stream/
#   2 graphics   Graphics/
#   3 controls   Application, Dialogs, Register, WindowSystem, Designer; Controls/
#   4 statmach   the components (statmach/): no backend
#   5 backends   backend/Headless, backend/Sdl: neither includes the other

function(layer_of Path OutLayer OutName)
  if(Path MATCHES "^platform/(Types|Exception|Component|Reflection|Event|Encoding|Messages|Forward|Scope)\\.(h|cpp)$"
     OR Path MATCHES "^platform/Stream/")
    set(${OutLayer} 1 PARENT_SCOPE)
    set(${OutName} core PARENT_SCOPE)
  elseif(Path MATCHES "^platform/Graphics/")
    set(${OutLayer} 2 PARENT_SCOPE)
    set(${OutName} graphics PARENT_SCOPE)
  elseif(Path MATCHES "^platform/(Application|Dialogs|Register|WindowSystem|Designer)\\.(h|cpp)$"
         OR Path MATCHES "^platform/Controls/")
    set(${OutLayer} 3 PARENT_SCOPE)
    set(${OutName} controls PARENT_SCOPE)
  elseif(Path MATCHES "^statmach/")
    set(${OutLayer} 4 PARENT_SCOPE)
    set(${OutName} statmach PARENT_SCOPE)
  elseif(Path MATCHES "^platform/backend/Headless")
    set(${OutLayer} 5 PARENT_SCOPE)
    set(${OutName} headless PARENT_SCOPE)
  elseif(Path MATCHES "^platform/backend/Sdl")
    set(${OutLayer} 5 PARENT_SCOPE)
    set(${OutName} sdl PARENT_SCOPE)
  else()
    set(${OutLayer} 0 PARENT_SCOPE)
    set(${OutName} "" PARENT_SCOPE)
  endif()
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
    elseif(IncLayer GREATER Layer OR (IncLayer EQUAL 5 AND NOT IncName STREQUAL Name))
      string(APPEND Faults "  ${F} (${Name}) includes ${Inc} (${IncName})\n")
    endif()
  endforeach()
endforeach()
if(Faults)
  message(FATAL_ERROR "Includes against the layers:\n${Faults}")
endif()
file(WRITE "${STAMP}" "layers checked\n")
