# A test build's updater settings: a feed on the loopback (port 47853) and a minisign key pair
# made once in the build folder (cles-essai/maj.pub, cles-essai/maj.sec, no password), whose
# secret key the end-to-end tests sign their packages with.
find_program(MINISIGN minisign)
set(dossier_cles ${CMAKE_BINARY_DIR}/cles-essai)
if(NOT MINISIGN)
  message(WARNING "minisign is missing: the test build has no update key")
  return()
endif()
if(NOT EXISTS ${dossier_cles}/maj.pub)
  file(MAKE_DIRECTORY ${dossier_cles})
  execute_process(COMMAND ${MINISIGN} -G -W -p ${dossier_cles}/maj.pub -s ${dossier_cles}/maj.sec
    RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "minisign -G failed")
  endif()
endif()
execute_process(COMMAND base64 -w0 ${dossier_cles}/maj.pub OUTPUT_VARIABLE cle_maj)
string(REGEX REPLACE "=+$" "" cle_maj "${cle_maj}")
if(adresses_maj STREQUAL "")
  set(adresses_maj "https://127.0.0.1:47853/orvanel/latest.json")
endif()
