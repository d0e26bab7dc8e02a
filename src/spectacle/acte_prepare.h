// An act made ready to play (`ActePrepare`): its content for the engine, the act as read
// (cue marks cleaned, length the music's own), its lanes and their state, and its music in a
// new output that waits paused at 0. Preparing touches neither the engine nor the open act:
// the caller hands what it needs of them.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "son/ou_echec.h"
#include "son/puits_musique.h"
#include "son/sortie_son.h"
#include "spectacle/acte_ouvert.h"
#include "spectacle/contenu_acte.h"
#include "spectacle/edition.h"

namespace spectacle {

struct ActePrepare {
  ContenuPartage contenu;
  Acte acte;
  std::vector<Voie> voies;                   // empty for an act prepared channel by channel
  std::shared_ptr<son::PuitsMusique> sortie;  // shared with the engine and jump threads
  EtatPistes etatPistes = EtatPistes::lu;
};

struct Preparation {
  ActePrepare prepare;
  ActeOuvert ouvert;
};

// Opens a music file (a path inside the music folder) in a new paused output.
using OuvrirMusique = std::function<son::OuEchec<son::MusiqueOuverte>(const std::filesystem::path&)>;
// The lanes and state of the open act when it is the act of that id (read under its lock).
using VoiesDeLActeOuvert = std::function<std::optional<VoiesOuvertes>(std::string_view id)>;

// 1. The act (`trouver_acte`), else "Cet acte est introuvable.".
// 2. Its music: a bare name of the music folder, else "La musique de cet acte n'est pas sur
//    ce PC (<name>) : remettez-la dans le dossier des musiques."; opened paused at 0 (the
//    opener's sentence on failure); its exact length replaces the act's `duree`.
// 3. A hand-made act: cue marks cleaned, lanes read; a held lanes file gives way to the open
//    act's own lanes and state when this act is open (then no notice).
// 4. A prepared act: its frames, or their sentence.
std::variant<Preparation, std::string> preparer_acte(const std::filesystem::path& dossier, std::string_view id,
                                                     const OuvrirMusique& ouvrir,
                                                     const VoiesDeLActeOuvert& voies_ouvertes);

}  // namespace spectacle
