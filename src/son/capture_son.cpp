// Listening devices: listing, same device, hands-free names, the choice, the
// opening, the two callbacks and the texts.
#include "son/capture_son.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "commun/minuscules.h"

namespace son {
namespace {

// Turns a listening request into a running capture stream. Opening lists the devices, picks one by
// index, asks for its format, then builds and starts a stream whose callbacks send messages
// through the channel. The data callback averages raw interleaved buffers into mono float blocks,
// and the shared counter `en_vol` limits how many may wait. Failures come back as `ErreurSon`
// values, which `texte_erreur_son` turns into sentences.
const FormeSon* forme_de(const ReponseForme& r) { return std::get_if<FormeSon>(&r); }
bool non_pris(const ReponseForme& r) { return std::holds_alternative<NonPris>(r); }

// Copies the bytes instead of casting the pointer, because a sample in a byte buffer need not be
// aligned for T. The caller guarantees sizeof(T) readable bytes.
template <class T>
T lire(const std::byte* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Scales integers by their full range: 16-bit -32768 gives -1.0 and 16384 gives 0.5; an unsigned
// byte is centred on 128, so 0 gives -1.0. Floats pass unchanged, without clamping.
float convertir(const std::byte* p, TypeEchantillon type) {
  switch (type) {
    case TypeEchantillon::entier16: return static_cast<float>(lire<std::int16_t>(p)) * 0x1p-15f;
    case TypeEchantillon::entier32: return static_cast<float>(static_cast<double>(lire<std::int32_t>(p)) * 0x1p-31);
    case TypeEchantillon::octet: return (static_cast<float>(lire<std::uint8_t>(p)) - 128.0f) * 0x1p-7f;
    case TypeEchantillon::reel32: return lire<float>(p);
    case TypeEchantillon::autre: break;
  }
  return 0.0f;
}

}  // namespace

ListeAppareils lister_appareils(Capture& capture) {
  ListeAppareils liste;
  // Comes before the three queries, since a failed connection is set up again here.
  capture.preparer_liste();
  std::optional<Peripherique> defaut_micro = capture.defaut_capture();
  std::optional<Peripherique> defaut_sortie = capture.defaut_lecture();
  std::optional<std::vector<Peripherique>> tous = capture.peripheriques();
  if (!tous) return liste;
  for (Peripherique& p : *tous) {
    if (!p.nom) continue;
    bool micro;
    // Only `NonPris` rules a direction out. A device whose format query fails with a text stays
    // listed, and that failure surfaces at opening. One that supports both directions is listed
    // once, as a microphone.
    if (!non_pris(capture.forme_capture(p))) {
      micro = true;
    } else if (!non_pris(capture.forme_lecture(p))) {
      micro = false;
    } else {
      continue;
    }
    const std::optional<Peripherique>& defaut = micro ? defaut_micro : defaut_sortie;
    // The Bluetooth flag counts for microphones only, while a hands-free name marks outputs too.
    // The name is copied here, before `p` is moved away below.
    AppareilSon a{*p.nom, micro, defaut && meme_appareil(*defaut, p), est_sans_fil(*p.nom) || (micro && p.bluetooth)};
    liste.appareils.push_back(std::move(a));
    liste.peripheriques.push_back(std::move(p));
  }
  return liste;
}

// Compares the identifier alone, so a changed name or Bluetooth flag still means the same device,
// unlike `operator==`.
bool meme_appareil(const Peripherique& a, const Peripherique& b) { return a.identifiant == b.identifiant; }

bool est_sans_fil(std::string_view nom) {
  const std::string m = commun::en_minuscules(nom);
  return m.find("hands-free") != std::string::npos || m.find("mains libres") != std::string::npos ||
         m.find("mains-libres") != std::string::npos;
}

std::optional<std::size_t> choisir(const std::vector<AppareilSon>& appareils, const DemandeEcoute& demande,
                                   const std::optional<std::string>& precedent) {
  auto premier = [&](auto&& condition) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < appareils.size(); ++i)
      if (condition(appareils[i])) return i;
    return std::nullopt;
  };
  // An output request takes the default output or nothing; there is no fallback to another output.
  if (demande.entree == Entree::sortie) return premier([](const AppareilSon& a) { return !a.est_micro && a.par_defaut; });
  // A previous name overrides the requested microphone and has no fallback: if that device is
  // gone, the result is none.
  if (precedent) return premier([&](const AppareilSon& a) { return a.est_micro && a.nom == *precedent; });
  std::optional<std::size_t> i;
  if (demande.micro) i = premier([&](const AppareilSon& a) { return a.est_micro && a.nom == *demande.micro; });
  // Without a named match, avoiding hands-free outranks being the default: with a hands-free
  // default A and a wired B, B is chosen. Hands-free devices come back only in the last two steps.
  if (!i) i = premier([](const AppareilSon& a) { return a.est_micro && a.par_defaut && !a.sans_fil; });
  if (!i) i = premier([](const AppareilSon& a) { return a.est_micro && !a.sans_fil; });
  if (!i) i = premier([](const AppareilSon& a) { return a.est_micro && a.par_defaut; });
  if (!i) i = premier([](const AppareilSon& a) { return a.est_micro; });
  return i;
}

std::variant<FluxEcoute, ErreurSon> ouvrir_flux_ecoute(ContexteCapture& contexte, const DemandeEcoute& demande,
                                                       const std::optional<std::string>& precedent) {
  ListeAppareils liste = lister_appareils(contexte.capture);
  std::optional<std::size_t> i = choisir(liste.appareils, demande, precedent);
  if (!i) return ErreurSon{AucunAppareil{}};
  const std::string nom = liste.appareils[*i].nom;
  const Peripherique peripherique = std::move(liste.peripheriques[*i]);
  liste = {};

  // Declared outside the try so that both handlers can name the step that threw.
  const char* etape = "configuration";
  try {
    ReponseForme r = demande.entree == Entree::micro ? contexte.capture.forme_capture(peripherique)
                                                     : contexte.capture.forme_lecture(peripherique);
    if (const std::string* t = std::get_if<std::string>(&r)) return ErreurSon{AutreErreur{*t}};
    if (non_pris(r)) return ErreurSon{AutreErreur{"format par défaut non pris en charge"}};
    const FormeSon forme = *forme_de(r);
    if (forme.frequence == 0 || taille_echantillon(forme.type) == 0) return ErreurSon{FormeIllisible{}};

    // Taken before building because both callbacks carry it. A failed opening still uses up its
    // number, so a later stream never shares it.
    const std::uint64_t numero = ++contexte.numero_flux;
    etape = "ouverture";
    auto construit = contexte.capture.construire_flux(
        peripherique, forme,
        recevoir_son(contexte.envoi, contexte.en_vol, forme.canaux, numero, forme.type, contexte.horloge),
        signaler_perte(contexte.envoi, numero));
    if (const std::string* t = std::get_if<std::string>(&construit)) return ErreurSon{AutreErreur{*t}};
    FluxEcoute flux;
    flux.capture = std::move(std::get<std::unique_ptr<FluxCapture>>(construit));
    // The opening moment stands in until sound arrives: clock 12.5 with start 10 gives 2.5.
    flux.dernier_son = std::max(0.0, contexte.horloge() - contexte.depart);
    etape = "démarrage du flux";
    if (std::optional<std::string> echec = flux.capture->demarrer()) {
      flux.capture.reset();
      return ErreurSon{AutreErreur{*echec}};
    }
    flux.nom = nom;
    flux.peripherique = peripherique;
    flux.numero = numero;
    flux.frequence = forme.frequence;
    return flux;
  } catch (const std::exception&) {
    return ErreurSon{AutreErreur{std::string("échec brutal de l'étape : ") + etape}};
  } catch (...) {
    return ErreurSon{AutreErreur{std::string("échec brutal de l'étape : ") + etape}};
  }
}

// Releases the stream first, so no callback starts while the rest is cleared. An already empty
// `capture` is accepted.
void fermer_flux_ecoute(FluxEcoute&& flux) {
  flux.capture.reset();
  flux.peripherique = {};
  flux.nom.clear();
}

std::string texte_erreur_son(Entree entree, const ErreurSon& erreur) {
  const bool micro = entree == Entree::micro;
  if (std::holds_alternative<AucunAppareil>(erreur))
    return micro ? "Aucun micro n'est branché sur ce PC." : "Ce PC n'a aucune sortie son à écouter. Essayez avec un micro.";
  if (std::holds_alternative<FormeIllisible>(erreur))
    return "Ce PC donne le son sous une forme que Orvanel ne sait pas lire. Essayez l'autre façon d'écouter.";
  // The failure text is inspected for microphones only; an output gets one sentence whatever the
  // cause.
  if (!micro) return "Ce PC n'a pas pu écouter le son qu'il joue. Essayez avec un micro.";
  const std::string& texte = std::get<AutreErreur>(erreur).texte;
  if (commun::en_minuscules(texte).find(marque_acces_refuse) != std::string::npos) return std::string(texte_micro_refuse);
  return "Le micro ne répond pas : vérifiez qu'il est branché et qu'aucun autre logiciel ne le garde pour lui.";
}

std::size_t taille_echantillon(TypeEchantillon type) {
  switch (type) {
    case TypeEchantillon::entier16: return 2;
    case TypeEchantillon::entier32: return 4;
    case TypeEchantillon::octet: return 1;
    case TypeEchantillon::reel32: return 4;
    case TypeEchantillon::autre: break;
  }
  return 0;
}

std::vector<float> en_mono(std::span<const std::byte> donnees, std::uint32_t canaux, TypeEchantillon type) {
  const std::size_t taille = taille_echantillon(type);
  if (taille == 0) return {};
  // Zero channels count as one, which avoids dividing by zero.
  const std::size_t c = std::max<std::uint32_t>(canaux, 1);
  // Rounds down to whole frames: 10 bytes of 16-bit stereo make 10 / 2 / 2 = 2 frames, and the
  // last 2 bytes are ignored.
  const std::size_t trames = donnees.size() / taille / c;
  std::vector<float> bloc(trames);
  const std::byte* p = donnees.data();
  for (std::size_t t = 0; t < trames; ++t) {
    float somme = 0;
    for (std::size_t k = 0; k < c; ++k, p += taille) somme += convertir(p, type);
    bloc[t] = somme / static_cast<float>(c);
  }
  return bloc;
}

RappelDonnees recevoir_son(EnvoiEcoute envoi, std::shared_ptr<std::atomic<std::uint64_t>> en_vol,
                           std::uint32_t canaux, std::uint64_t numero, TypeEchantillon type, Horloge horloge) {
  return [envoi = std::move(envoi), en_vol = std::move(en_vol), canaux, numero, type,
          horloge = std::move(horloge)](std::span<const std::byte> donnees) {
    // Read before any conversion, so the time spent on the block does not shift its capture
    // moment.
    const double moment = horloge();
    if (en_vol->load(std::memory_order_relaxed) >= blocs_en_vol_max) return;
    std::vector<float> bloc = en_mono(donnees, canaux, type);
    if (bloc.empty()) return;
    // Counted before sending, so a receiver lowering the count on arrival cannot take it below
    // zero, where an unsigned value would wrap. A failed send gives the place back.
    en_vol->fetch_add(1, std::memory_order_relaxed);
    if (!envoi.envoyer(Echantillons{std::move(bloc), moment, numero})) en_vol->fetch_sub(1, std::memory_order_relaxed);
  };
}

// Losses bypass `en_vol`, so a full queue of blocks does not hold back the error message.
RappelErreur signaler_perte(EnvoiEcoute envoi, std::uint64_t numero) {
  return [envoi = std::move(envoi), numero](std::string texte) { envoi.envoyer(Perdu{std::move(texte), numero}); };
}

}  // namespace son
