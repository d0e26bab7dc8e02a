// The window's icon: by its name in the icon theme (where `make install-user` puts it), or
// else the picture built into the program (rendered from the same SVG at build time).
#pragma once
#include <cstddef>
#include <string>

namespace plateforme {

extern const unsigned char kIconeFenetre[];  // a 64-pixel PNG
extern const std::size_t kTailleIconeFenetre;

// Sets the default icon of the program's windows. Needs GTK started; main thread only.
void poser_icone_fenetre(const std::string& nom);

}  // namespace plateforme
