// Acts and evening pieces.
#include "spectacle/acte.h"

namespace spectacle {

bool est_un_morceau(std::string_view id) { return id.starts_with(PREFIXE_MORCEAU); }

}  // namespace spectacle
