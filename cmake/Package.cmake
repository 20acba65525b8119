# `cpack -G DEB --config build/release/CPackConfig.cmake` (scripts/deb.sh does
# that and checks the result): statmach_VERSION_ARCH.deb, all that the install
# rules put in place under /usr: the libraries, headers, CMake package,
# pkg-config files, the programs this tree built with their manual pages, and
# the documentation. The programs' run-time dependencies are dpkg-shlibdeps';
# the -dev packages are what a program built against the package needs.

# Debian wants these two beside every package's documentation.
set(StatmachMaintainer "statmach maintainers <maintainers@users.noreply.c-seed-940da4e2.example>"
    CACHE STRING "The Debian package's maintainer")
string(TIMESTAMP StatmachChangeDate "%a, %d %b %Y %H:%M:%S +0000" UTC)  # honours SOURCE_DATE_EPOCH
file(WRITE ${PROJECT_BINARY_DIR}/debian/changelog
     "statmach (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * statmach ${PROJECT_VERSION}.\n\n"
     " -- ${StatmachMaintainer}  ${StatmachChangeDate}\n")
find_program(STATMACH_GZIP gzip REQUIRED)
execute_process(COMMAND ${STATMACH_GZIP} -9nf ${PROJECT_BINARY_DIR}/debian/changelog COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README and the guide with its pictures, laid out as in the source so
# that their links hold (README.md names docs/..., the pages ../README.md;
# docs/ has a README.md of its own).
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "*.svg")

# Two programs to start from, for someone who has the package and no source:
# the README's hello program with its CMakeLists.txt, taken from the README's
# blocks after <!-- package_check: hello.cpp --> and <!-- package_check:
# CMakeLists.txt --> (the same ones scripts/package_check.sh builds), and the
# traffic-light example.
function(statmach_readme_block Name Out)
  file(READ ${PROJECT_SOURCE_DIR}/README.md Readme)
  string(FIND "${Readme}" "<!-- package_check: ${Name} -->\n" At)
  if(At EQUAL -1)
    message(FATAL_ERROR "README.md has no block marked <!-- package_check: ${Name} -->")
  endif()
  string(SUBSTRING "${Readme}" ${At} -1 Rest)
  string(FIND "${Rest}" "\n```" Fence)  # the end of the mark's line: the opening fence follows
  math(EXPR Fence "${Fence} + 1")
  string(SUBSTRING "${Rest}" ${Fence} -1 Rest)
  string(FIND "${Rest}" "\n" LineEnd)  # the end of the opening fence's line
  math(EXPR LineEnd "${LineEnd} + 1")
  string(SUBSTRING "${Rest}" ${LineEnd} -1 Rest)
  string(FIND "${Rest}" "\n```" Close)
  if(Close EQUAL -1)
    message(FATAL_ERROR "README.md: the block marked <!-- package_check: ${Name} --> is not closed")
  endif()
  math(EXPR Close "${Close} + 1")
  string(SUBSTRING "${Rest}" 0 ${Close} Block)
  file(WRITE ${Out}.new "${Block}")
  file(COPY_FILE ${Out}.new ${Out} ONLY_IF_DIFFERENT)
  file(REMOVE ${Out}.new)
endfunction()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
set(StatmachHelloDir ${PROJECT_BINARY_DIR}/examples/hello)
statmach_readme_block(hello.cpp ${StatmachHelloDir}/hello.cpp)
statmach_readme_block(CMakeLists.txt ${StatmachHelloDir}/CMakeLists.txt)
install(FILES ${StatmachHelloDir}/hello.cpp ${StatmachHelloDir}/CMakeLists.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/hello)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/traffic-light DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The static libraries without their debugging sections when the install
# strips (as CPack's does), as Debian's own -dev packages ship them.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB StatmachArchives \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/libstatmach*.a\")
    foreach(Archive IN LISTS StatmachArchives)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug \"\${Archive}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME statmach)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the statmach developers")
set(CPACK_PACKAGE_CONTACT ${StatmachMaintainer})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # statmach_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${StatmachMaintainer})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)  # xz takes minutes over the libraries; gzip seconds
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfreetype-dev, libfontconfig-dev, libpng-dev")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cmake (>= 3.25), pkg-config, g++ (>= 4:12), libsdl2-dev")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "state diagrams that are also the running engine")
# The control file's Description: the summary, then this.
set(CPACK_PACKAGE_DESCRIPTION "statmach draws a program's state machine as a diagram on a form, and the
diagram is what runs: states, decisions, transitions and links, with a
headless window system for tests and an SDL2 one for a real window.
.
This package holds the C++20 libraries and headers (CMake package Statmach,
pkg-config statmach and statmach-headless), the designer, the demo and the
command-line tools: form checks, the form compiler, export to SCXML,
Graphviz and Mermaid, pictures, diff and merge of forms.")
include(CPack)
