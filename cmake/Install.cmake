# cmake --install: the headers under include/statmach/ (the targets add that
# folder, so a program includes <platform/...> and <statmach/...>), the
# libraries under names of our own (libstatmach_platform_core...), static or
# shared as BUILD_SHARED_LIBS says, the programs, a CMake package
# (find_package(Statmach CONFIG [COMPONENTS headless sdl])) and pkg-config
# files (statmach.pc, statmach-headless.pc), all relative to where they lie.
include(CMakePackageConfigHelpers)

set(StatmachIncludeDir ${CMAKE_INSTALL_INCLUDEDIR}/statmach)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/ DESTINATION ${StatmachIncludeDir}/platform
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/statmach/ DESTINATION ${StatmachIncludeDir}/statmach
        FILES_MATCHING PATTERN "*.h")

# Two export sets: everything but SDL2, and the SDL2 window system, so that a
# program that never opens a window needs no SDL2 to find the package or link.
install(TARGETS platform_core platform_graphics platform_controls platform_headless statmach
        statmach_live_protocol statmach_live
        EXPORT StatmachTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${StatmachIncludeDir})
if(TARGET platform_sdl)
  install(TARGETS platform_sdl platform
          EXPORT StatmachSdlTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          INCLUDES DESTINATION ${StatmachIncludeDir})
else()
  # Built without SDL2: the package has no sdl component, and says so.
  install(TARGETS platform EXPORT StatmachTargets)
endif()
# The programs this build makes (STATMACH_BUILD_TOOLS, _DESIGNER, _EXAMPLES).
# OPTIONAL: a tree that builds only the libraries and the exported tools
# (scripts/package_check.sh's shared build) installs without the others.
foreach(Program statmach-demo formconv statmach-render statmach-designer statmach-diff statmach-merge)
  if(TARGET ${Program})
    install(TARGETS ${Program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
  endif()
endforeach()
# In the export set, so the package knows them as Statmach::statmach-check,
# Statmach::statmach-export, Statmach::statmach-formc (statmach_add_forms runs
# it) and Statmach::statmach-paths (statmach_add_form_tests runs it).
if(STATMACH_BUILD_TOOLS)
  install(TARGETS statmach-check statmach-export statmach-formc statmach-paths EXPORT StatmachTargets
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(ConfigDir ${CMAKE_INSTALL_LIBDIR}/cmake/Statmach)
install(EXPORT StatmachTargets NAMESPACE Statmach:: DESTINATION ${ConfigDir})
if(TARGET platform_sdl)
  install(EXPORT StatmachSdlTargets NAMESPACE Statmach:: DESTINATION ${ConfigDir})
endif()
# What the config must find again for a consumer to link: the libraries' own
# dependencies when they are static, nothing when they are shared.
if(BUILD_SHARED_LIBS)
  set(STATMACH_STATIC_LIBRARIES OFF)
else()
  set(STATMACH_STATIC_LIBRARIES ON)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/StatmachConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/StatmachConfig.cmake INSTALL_DESTINATION ${ConfigDir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/StatmachConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/StatmachConfig.cmake ${PROJECT_BINARY_DIR}/StatmachConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/StatmachForms.cmake
        DESTINATION ${ConfigDir})

# pkg-config: the prefix is found from the file's own folder, so the prefix
# can move. Static libraries name their dependencies in Requires (a plain
# `pkg-config --libs` links); shared ones link their own.
set(PcDir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH PcToPrefix /prefix/${PcDir} /prefix)
string(REGEX REPLACE "/$" "" PcToPrefix "${PcToPrefix}")
set(PC_PREFIX "\${pcfiledir}/${PcToPrefix}")
if(BUILD_SHARED_LIBS)
  set(PC_REQUIRES_FIELD Requires.private)
else()
  set(PC_REQUIRES_FIELD Requires)
endif()
set(PC_NAME statmach)
set(PC_DESCRIPTION "State diagrams that are also the running engine, with the platform they are written against")
if(TARGET platform_sdl)
  set(PC_REQUIRES "freetype2 fontconfig libpng sdl2")
  set(PC_LIBS "-lstatmach -lstatmach_platform_headless -lstatmach_platform_sdl -lstatmach_platform_controls -lstatmach_platform_graphics -lstatmach_platform_core")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/statmach.pc.in ${PROJECT_BINARY_DIR}/statmach.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/statmach.pc DESTINATION ${PcDir})
endif()
set(PC_NAME statmach-headless)
set(PC_DESCRIPTION "statmach without the SDL2 window system: for programs that never open a window")
set(PC_REQUIRES "freetype2 fontconfig libpng")
set(PC_LIBS "-lstatmach -lstatmach_platform_headless -lstatmach_platform_controls -lstatmach_platform_graphics -lstatmach_platform_core")
configure_file(${PROJECT_SOURCE_DIR}/cmake/statmach.pc.in ${PROJECT_BINARY_DIR}/statmach-headless.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/statmach-headless.pc DESTINATION ${PcDir})
