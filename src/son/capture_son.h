// Sound capture and devices: the device list, the choice of the device a
// request means, opening a capture stream whose callbacks hand mono blocks to the listening
// thread, and the French texts of device failures. Runs on the listening thread, except the
// two callbacks (`recevoir_son`, `signaler_perte`), which run on the facility's thread and
// touch only their captured constants, the channel's sending end and the atomic `en_vol`.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "son/capture.h"
#include "son/demande_ecoute.h"
#include "son/ordre_ecoute.h"

namespace son {

// One listed device: its shown name, a microphone or an output, the system's default of its
// kind, and whether it is a hands-free microphone (`est_sans_fil` of its name, or a device on
// a Bluetooth bus).
struct AppareilSon {
  std::string nom;
  bool est_micro = false;
  bool par_defaut = false;
  bool sans_fil = false;
  bool operator==(const AppareilSon&) const = default;
};

struct ListeAppareils {
  std::vector<AppareilSon> appareils;
  std::vector<Peripherique> peripheriques;  // the handles, in the same order
};

// An open capture stream.
struct FluxEcoute {
  std::unique_ptr<FluxCapture> capture;  // dropping it stops the capture
  std::string nom;
  Peripherique peripherique;
  std::uint64_t numero = 0;
  double dernier_son = 0;  // seconds since the listening thread's start
  std::uint32_t frequence = 0;
};

// Why a stream does not open.
struct AucunAppareil {};
struct FormeIllisible {};
struct AutreErreur {
  std::string texte;  // the facility's own text; never shown
};
using ErreurSon = std::variant<AucunAppareil, FormeIllisible, AutreErreur>;

// At most this many blocks wait for the listening thread; later buffers are dropped unread.
inline constexpr std::uint64_t blocs_en_vol_max = 400;

// What an opening needs of the listening thread's context.
struct ContexteCapture {
  Capture& capture;
  const EnvoiEcoute& envoi;
  std::shared_ptr<std::atomic<std::uint64_t>> en_vol;
  std::uint64_t& numero_flux;  // the last stream number given out
  Horloge horloge;             // the monotonic clock of the capture moments
  double depart = 0;           // the listening thread's start on that clock
};

ListeAppareils lister_appareils(Capture& capture);
bool meme_appareil(const Peripherique& a, const Peripherique& b);
bool est_sans_fil(std::string_view nom);
// The index of the device a request means; none for `AucunAppareil`.
std::optional<std::size_t> choisir(const std::vector<AppareilSon>& appareils, const DemandeEcoute& demande,
                                   const std::optional<std::string>& precedent);
std::variant<FluxEcoute, ErreurSon> ouvrir_flux_ecoute(ContexteCapture& contexte, const DemandeEcoute& demande,
                                                       const std::optional<std::string>& precedent);
void fermer_flux_ecoute(FluxEcoute&& flux);
std::string texte_erreur_son(Entree entree, const ErreurSon& erreur);

// Bytes per sample of an accepted type (0 for any other).
std::size_t taille_echantillon(TypeEchantillon type);
// The whole frames of a buffer, each averaged over its channels as one 32-bit real.
std::vector<float> en_mono(std::span<const std::byte> donnees, std::uint32_t canaux, TypeEchantillon type);

// The data callback of a stream numbered `numero`: drops the buffer past 400 waiting blocks,
// else sends its mono block with its capture moment.
RappelDonnees recevoir_son(EnvoiEcoute envoi, std::shared_ptr<std::atomic<std::uint64_t>> en_vol,
                           std::uint32_t canaux, std::uint64_t numero, TypeEchantillon type, Horloge horloge);
// The error callback of a stream numbered `numero`: sends `Perdu`.
RappelErreur signaler_perte(EnvoiEcoute envoi, std::uint64_t numero);

// The refusal sentence of a microphone the system does not let Orvanel use (the privacy and
// sound settings of a Linux desktop).
inline constexpr std::string_view texte_micro_refuse =
    "Le système ne laisse pas Orvanel se servir du micro. Ouvrez les réglages de confidentialité "
    "ou de son du bureau et autorisez Orvanel à utiliser le micro.";
// The mark a facility text carries when the system refused access (PulseAudio's PA_ERR_ACCESS),
// compared without regard to letter case.
inline constexpr std::string_view marque_acces_refuse = "pa_err_access";

}  // namespace son
