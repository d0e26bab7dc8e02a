// The program's command table: the commands of every subsystem built into this program.
#pragma once

#include "appli/table_commandes.h"

namespace appli {

TableCommandes table_du_programme();

}  // namespace appli
