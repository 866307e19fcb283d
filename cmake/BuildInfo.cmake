# Facts of this build that the program reports about itself: its identifier,
# version and source commit, and where its translations lie (installed under
# share/brantle/l10n, and copied to the same place in the build tree so that a
# program run from the build tree finds them). Code reads them from the
# generated header "BrantleBuild/BuildInfo.h" (target BrantleBuildInfo).
include(GNUInstallDirs)

set(BRANTLE_BUNDLE_IDENTIFIER "org.brantle.Brantle" CACHE STRING "The program's reverse-DNS identifier")
set(BRANTLE_L10N_SOURCE_FOLDER ${PROJECT_SOURCE_DIR}/share/brantle/l10n)
set(BRANTLE_L10N_BUILD_FOLDER ${PROJECT_BINARY_DIR}/share/brantle/l10n)
set(BRANTLE_L10N_INSTALL_FOLDER ${CMAKE_INSTALL_DATADIR}/brantle/l10n)

# The commit changes without a new configure run: the header is rewritten at
# every build, and only when its text changed.
set(brantle_build_info_header ${PROJECT_BINARY_DIR}/generated/BrantleBuild/BuildInfo.h)
add_custom_target(BrantleBuildInfoHeader ALL
  COMMAND ${CMAKE_COMMAND}
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DTEMPLATE=${PROJECT_SOURCE_DIR}/cmake/BuildInfo.h.in
    -DOUTPUT=${brantle_build_info_header}
    -DIDENTIFIER=${BRANTLE_BUNDLE_IDENTIFIER}
    -DVERSION=${PROJECT_VERSION}
    -DBUILD_FOLDER=${PROJECT_BINARY_DIR}
    -DL10N_BUILD_FOLDER=${BRANTLE_L10N_BUILD_FOLDER}
    -DL10N_INSTALL_FOLDER=${CMAKE_INSTALL_FULL_DATADIR}/brantle/l10n
    -DL10N_FROM_BINDIR=../${CMAKE_INSTALL_DATADIR}/brantle/l10n
    -P ${PROJECT_SOURCE_DIR}/cmake/WriteBuildInfo.cmake
  BYPRODUCTS ${brantle_build_info_header}
  COMMENT "Build facts"
  VERBATIM)
add_library(BrantleBuildInfo INTERFACE)
target_include_directories(BrantleBuildInfo INTERFACE ${PROJECT_BINARY_DIR}/generated)
add_dependencies(BrantleBuildInfo BrantleBuildInfoHeader)

# The translations: a copy in the build tree, and the installed folder.
file(GLOB_RECURSE brantle_l10n_files CONFIGURE_DEPENDS RELATIVE ${BRANTLE_L10N_SOURCE_FOLDER} ${BRANTLE_L10N_SOURCE_FOLDER}/*)
set(brantle_l10n_copies)
foreach(file IN LISTS brantle_l10n_files)
  add_custom_command(OUTPUT ${BRANTLE_L10N_BUILD_FOLDER}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${BRANTLE_L10N_SOURCE_FOLDER}/${file} ${BRANTLE_L10N_BUILD_FOLDER}/${file}
    DEPENDS ${BRANTLE_L10N_SOURCE_FOLDER}/${file}
    VERBATIM)
  list(APPEND brantle_l10n_copies ${BRANTLE_L10N_BUILD_FOLDER}/${file})
endforeach()
add_custom_target(BrantleTranslations ALL DEPENDS ${brantle_l10n_copies})
install(DIRECTORY ${BRANTLE_L10N_SOURCE_FOLDER}/ DESTINATION ${BRANTLE_L10N_INSTALL_FOLDER})
