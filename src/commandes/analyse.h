// The music analysis for the screen: the command `analyser_musique`, the task behind it (which
// the synchro proposal shares), its "analyse" progress events, and the open act's length
// corrected to what the analysis measured.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analyse/analyse.h"
#include "analyse/calcul_analyse.h"
#include "appli/commande.h"
#include "son/ou_echec.h"

namespace appli {
struct Appli;
}

namespace analyse {

using Instant = std::chrono::steady_clock::time_point;

// Progress events of one job are at least this far apart.
inline constexpr std::chrono::milliseconds ECART_AVANCEMENT{200};

// What a job needs to send its events: its own application handle, its own copy of the music
// name as received, and the monotonic clock.
struct TacheAnalyse {
  std::shared_ptr<appli::Application> application;
  std::string musique;
  std::function<Instant()> horloge = [] { return std::chrono::steady_clock::now(); };
};

// The progress state of one job: when it last sent an event (none yet at first).
struct EtatAvancement {
  std::optional<Instant> dernier_envoi;
};

// Sends the event "analyse" {"avancement": the value, or null when there is none or it is not
// finite, "musique": the job's name} unless less than 200 ms have passed since the last event
// this job sent (exactly 200 ms sends; the first call always sends; a dropped call is never
// sent later). A failure to send is ignored. On the analysing thread.
void signaler_avancement(EtatAvancement& etat, const TacheAnalyse& tache, std::optional<double> avancement);

// The pool's description of a failed job on one line: control characters become spaces.
std::string sur_une_ligne(std::string cause);

// Gives the open act the analysis's length when it plays that music (names equal byte for
// byte) and the length is greater than 0 (NaN is not). In memory only. Takes the open-act
// lock briefly; never called with the analysis lock held.
void corriger_duree_acte(appli::Appli& appli, std::string_view musique, double duree);

// The analysis of `musique` for a command body (mode A+P):
//  - a name that `son::chemin_de_musique` refuses: its sentence
//    "Cette musique n'est pas dans le dossier des musiques.", no job, no event;
//  - else `calculer_analyse` on the blocking pool (waiting there for the analysis lock), its
//    progress sent as "analyse" events; its refusal passed on unchanged;
//  - a job that did not complete (an exception, the memory bound, the program stopping):
//    "Analyse interrompue (<one-line cause>)";
//  - on success the open act's length is corrected (`corriger_duree_acte`).
// `ouvrir` opens the music as a sample source (the program's decoder unless a test says).
son::OuEchec<Analyse> analyser_en_tache(appli::Appel& appel, const std::string& musique,
                                        const OuvreurMusique& ouvrir);
son::OuEchec<Analyse> analyser_en_tache(appli::Appel& appel, const std::string& musique);

// `analyser_musique` (argument `musique`, text): answers the `Analyse` as `ecrire_analyse`
// writes it (byte for byte the cache file's text), or fails with the sentence above.
appli::Resultat analyser_musique(appli::Appel& appel);

std::span<const appli::Commande> commandes_analyse();

}  // namespace analyse
