# Writes the bytes of the PNG file PNG as the array of plateforme/icone_fenetre.h into SORTIE.
file(READ ${PNG} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR taille "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," octets "${hex}")
file(WRITE ${SORTIE} "// Generated from the application icon at build time.\n#include \"plateforme/icone_fenetre.h\"\n\nnamespace plateforme {\n\nconst unsigned char kIconeFenetre[] = {${octets}};\nconst std::size_t kTailleIconeFenetre = ${taille};\n\n}  // namespace plateforme\n")
