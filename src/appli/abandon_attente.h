// The user gives up a change kept waiting for its folders: the records that name an act's or
// an evening's files are set aside, nothing of them moved, and the act or evening is free to
// change again. What was moved before the change was cut stays where it is.
#pragma once

#include <set>
#include <string>

#include "appli/appli.h"
#include "commun/changements_en_attente.h"

namespace appli {

// Under the file-edit lock (after the catch-up it takes), sets aside every waiting record one
// of whose moves names one of `noms` (`noms_de_l_acte`, `noms_de_la_soiree`); the revision
// counts when one was. What was set aside. Any thread holding no lock.
commun::ChangementsEnAttente::Abandon abandonner_attente(Appli& appli, const std::set<std::string>& noms);

}  // namespace appli
