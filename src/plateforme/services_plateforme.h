// The Linux implementations of the platform services the core is given at start.
#pragma once
#include "appli/services_plateforme.h"

namespace plateforme {

appli::ServicesPlateforme services_plateforme();

}  // namespace plateforme
