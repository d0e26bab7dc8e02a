# The screen's files (ui/) built into the program: the tool `embarquer` writes them,
# Brotli-compressed, into one generated source that the host library compiles. Adding,
# removing or changing a file under ui/ runs it again.
add_executable(embarquer ${CMAKE_CURRENT_LIST_DIR}/embarquer.cpp)
target_link_libraries(embarquer PRIVATE PkgConfig::BROTLI PkgConfig::SODIUM)
# A build tool: never sanitised, so that it stays quick and quiet.
target_compile_options(embarquer PRIVATE -fno-sanitize=all)
target_link_options(embarquer PRIVATE -fno-sanitize=all)

set(DOSSIER_UI ${CMAKE_SOURCE_DIR}/ui)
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
