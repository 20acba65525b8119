# cmake --install: the headers as the code includes them, the libraries, the
# programs, a CMake package (find_package(Statmach CONFIG)) and statmach.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/platform
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/statmach/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/statmach
        FILES_MATCHING PATTERN "*.h")

install(TARGETS platform_core platform_graphics platform_controls platform_headless platform_sdl platform statmach
        statmach_live_protocol statmach_live
        EXPORT StatmachTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS statmach-demo formconv statmach-render statmach-designer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# In the export set, so the package knows it as Statmach::statmach-check.
install(TARGETS statmach-check EXPORT StatmachTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS statmach-export EXPORT StatmachTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The form compiler is exported too: statmach_add_forms runs it as Statmach::statmach-formc.
install(TARGETS statmach-formc EXPORT StatmachTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(ConfigDir ${CMAKE_INSTALL_LIBDIR}/cmake/Statmach)
install(EXPORT StatmachTargets NAMESPACE Statmach:: DESTINATION ${ConfigDir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/StatmachConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/StatmachConfig.cmake INSTALL_DESTINATION ${ConfigDir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/StatmachConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/StatmachConfig.cmake ${PROJECT_BINARY_DIR}/StatmachConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/StatmachForms.cmake
        DESTINATION ${ConfigDir})

configure_file(${PROJECT_SOURCE_DIR}/cmake/statmach.pc.in ${PROJECT_BINARY_DIR}/statmach.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/statmach.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
