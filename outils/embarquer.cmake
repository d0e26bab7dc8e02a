# The screen's files (ui/) built into the program: the tool `embarquer` writes them,
# Brotli-compressed, into one generated source that the host library compiles. Adding,
# removing or changing a file under ui/ runs it again.
add_executable(embarquer ${CMAKE_CURRENT_LIST_DIR}/embarquer.cpp)
target_link_libraries(embarquer PRIVATE PkgConfig::BROTLI PkgConfig::SODIUM)
# A build tool: never sanitised, so that it stays quick and quiet.
target_compile_options(embarquer PRIVATE -fno-sanitize=all)
target_link_options(embarquer PRIVATE -fno-sanitize=all)

set(DOSSIER_UI ${CMAKE_SOURCE_DIR}/ui)
# three.js, installed from npm by scripts/dependances.sh (pinned in package-lock.json), is
# copied into ui/vendor/ (never committed) before the file list below is taken; configuring
# without it stops (outils/trois.cmake).
set(TROIS ${CMAKE_SOURCE_DIR}/node_modules/three)
set(SOURCES ${CMAKE_SOURCE_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/trois.cmake)
file(MAKE_DIRECTORY ${DOSSIER_UI}/vendor)
configure_file(${TROIS}/build/three.module.min.js ${DOSSIER_UI}/vendor/three.module.min.js COPYONLY)
configure_file(${TROIS}/LICENSE ${DOSSIER_UI}/vendor/three.LICENSE.txt COPYONLY)
file(GLOB_RECURSE FICHIERS_UI CONFIGURE_DEPENDS ${DOSSIER_UI}/*)
set(FICHIERS_UI_CPP ${CMAKE_BINARY_DIR}/genere/ecran_embarque.cpp)
add_custom_command(
  OUTPUT ${FICHIERS_UI_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/genere
  COMMAND embarquer ${DOSSIER_UI} ${FICHIERS_UI_CPP}
  DEPENDS embarquer ${FICHIERS_UI}
  COMMENT "Embedding the screen's files"
  VERBATIM)
add_custom_target(ecran_embarque DEPENDS ${FICHIERS_UI_CPP})
set(FICHIERS_UI_CPP ${FICHIERS_UI_CPP} PARENT_SCOPE)
