# three.js, which draws the 3-D room view, comes from npm (pinned in package-lock.json) into
# node_modules/three. Without it the build would embed a page whose 3-D view cannot load its
# library: configuring stops here and says how to install it.
# Needs TROIS (the three.js folder) and SOURCES (the source folder); usable alone as
#   cmake -DTROIS=… -DSOURCES=… -P outils/trois.cmake
if(NOT EXISTS ${TROIS}/build/three.module.min.js OR NOT EXISTS ${TROIS}/LICENSE)
  message(FATAL_ERROR "three.js is not installed (${TROIS} is missing or incomplete): the 3-D room view needs it. "
                      "Run `npm ci` in ${SOURCES} (or scripts/dependances.sh, which installs every dependency), "
                      "then configure again.")
endif()
