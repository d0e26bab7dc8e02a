# The Unicode lower-case table of `commun::en_minuscules`, generated at build time from
# Python's Unicode data (never committed).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TABLE_MINUSCULES_CPP ${CMAKE_BINARY_DIR}/genere/minuscules_table.cpp)
add_custom_command(OUTPUT ${TABLE_MINUSCULES_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/genere
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/table_minuscules.py ${TABLE_MINUSCULES_CPP}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/table_minuscules.py
  COMMENT "Unicode lower-case table"
  VERBATIM)
add_custom_target(table_minuscules DEPENDS ${TABLE_MINUSCULES_CPP})
set(TABLE_MINUSCULES_CPP ${TABLE_MINUSCULES_CPP} PARENT_SCOPE)
