// Sound capture and devices: the listing by format queries, the device choice
// rules in their order, the sample types' scaling and the mono mix, the texts.
#include <gtest/gtest.h>

#include <cstring>

#include "aide_ecoute.h"
#include "son/capture_son.h"

using namespace son;
using namespace essai_son;

namespace {

// Lays the samples out as raw bytes in the machine's own order, the form a stream's data callback
// takes. Naming T at the call fixes the width of each sample, whatever the type of the literals.
template <class T>
std::vector<std::byte> octets_de(std::initializer_list<T> v) {
  std::vector<std::byte> b(v.size() * sizeof(T));
  std::memcpy(b.data(), std::data(v), b.size());
  return b;
}

// The wireless flag is computed by est_sans_fil itself, so a list built with this helper does not
// check the name rule; the SansFil test does that with fixed answers.
AppareilSon micro(const std::string& nom, bool defaut = false) { return {nom, true, defaut, est_sans_fil(nom)}; }
AppareilSon sortie(std::string nom, bool defaut = false) { return {std::move(nom), false, defaut, false}; }

}  // namespace

// Seven devices are added and five must come out, in the order they were added. The scripted
// facility answers the capture and playback format queries separately, and those answers are what
// tell a microphone from an output.
TEST(CaptureSon, ListeParLesFormats) {
  double t = 0;
  FausseCapture c(&t);
  c.ajouter_sortie("sink:a", "HDMI");
  c.ajouter_sortie("sink:b", "Haut-parleurs", true);
  c.ajouter("source:b.monitor", "Moniteur", true).moniteur = true;  // neither: left out
  c.ajouter_micro("source:m", "Micro", true);
  // The capture query answers an error text while the playback query answers "not supported".
  // `ajouter` returns a reference into a vector, so it is used at once, before another addition
  // can move the elements.
  c.ajouter("source:x", "Micro en panne", true).forme = std::string("échec");  // a failure: still a microphone
  c.ajouter_micro("source:sans-nom", "?");
  c.appareils.back().peripherique.nom.reset();  // its name cannot be read: left out
  c.ajouter_micro("source:bt", "Casque", false);
  // "Casque" has none of the hands-free wording, so the wireless flag expected below has to come
  // from the device's own bluetooth field.
  c.appareils.back().peripherique.bluetooth = true;
  ListeAppareils l = lister_appareils(c);
  EXPECT_EQ(l.appareils, (std::vector<AppareilSon>{sortie("HDMI"), sortie("Haut-parleurs", true), micro("Micro", true),
                                                   micro("Micro en panne"), {"Casque", true, false, true}}));
  // The two lists run in parallel: a position in `appareils` designates the same device in
  // `peripheriques`. Position 2 is "source:m", the fourth device added, because the monitor before
  // it was dropped.
  ASSERT_EQ(l.peripheriques.size(), 5u);
  EXPECT_EQ(l.peripheriques[2].identifiant, "source:m");
  // A listing that fails outright gives an empty list, the same as a PC with no devices.
  c.liste_indisponible = true;
  EXPECT_TRUE(lister_appareils(c).appareils.empty());
}

// Case does not count, but the separator does: "mains" and "libres" may be joined by one space or
// a hyphen, not by two spaces, while "hands-free" needs its hyphen.
TEST(CaptureSon, SansFil) {
  struct Cas { const char* nom; bool attendu; };
  for (Cas c : {Cas{"Casque Mains Libres", true}, Cas{"MAINS-LIBRES bt", true}, Cas{"Headset (Hands-Free)", true},
                Cas{"mains  libres", false}, Cas{"Micro USB", false}, Cas{"HANDS FREE", false}})
    EXPECT_EQ(est_sans_fil(c.nom), c.attendu) << c.nom;
}

TEST(CaptureSon, ChoixDuPeripherique) {
  // Expected answers are positions in this list: 1 is the hands-free default microphone, 2 and 3
  // share a name, 4 is the default output.
  const std::vector<AppareilSon> salle = {sortie("HDMI"),      micro("Casque mains libres", true), micro("Micro USB"),
                                          micro("Micro USB"),  sortie("Haut-parleurs", true),      micro("Micro interne")};
  // `precedent` is the name of the device used before, given when a stream is reopened; nullopt
  // means a first opening.
  struct Cas { const char* nom; std::vector<AppareilSon> appareils; DemandeEcoute demande; std::optional<std::string> precedent; std::optional<std::size_t> attendu; };
  // On a first opening a microphone is sought by name, then the default unless it is hands-free,
  // then the first that is not hands-free, then a hands-free one, the default before the others.
  // In `salle` that passes over 1 and gives 2. A reopening accepts the earlier microphone's name
  // and nothing else, while an output follows the current default even if "HDMI" was used before.
  const Cas cas[] = {
      {"sortie: la sortie par defaut", salle, demande_sortie(), std::nullopt, 4},
      {"sortie sans sortie par defaut", {sortie("HDMI"), micro("M", true)}, demande_sortie(), std::nullopt, std::nullopt},
      {"sortie en reouverture: la defaut du moment", salle, demande_sortie(), "HDMI", 4},
      {"micro nomme, deux du meme nom: le premier", salle, demande_micro("Micro USB"), std::nullopt, 2},
      {"micro nomme absent a la premiere ouverture: l'habituel", salle, demande_micro("Parti"), std::nullopt, 2},
      {"mains libres par defaut: le micro integre d'abord", salle, demande_micro(), std::nullopt, 2},
      {"defaut non mains libres", {micro("A"), micro("B", true)}, demande_micro(), std::nullopt, 1},
      {"seul micro mains libres, par defaut", {sortie("S", true), micro("X mains libres"), micro("Casque MAINS LIBRES", true)}, demande_micro(), std::nullopt, 2},
      {"seuls micros mains libres, aucun par defaut", {micro("X mains libres"), micro("Y hands-free")}, demande_micro(), std::nullopt, 0},
      {"aucun micro", {sortie("S", true)}, demande_micro(), std::nullopt, std::nullopt},
      {"reouverture: le meme nom seulement", salle, demande_micro(), "Micro interne", 5},
      {"reouverture: nom parti", salle, demande_micro(), "Parti", std::nullopt},
  };
  for (const Cas& c : cas) EXPECT_EQ(choisir(c.appareils, c.demande, c.precedent), c.attendu) << c.nom;
}

// Each frame is the plain average of its channels, for instance (0.5 + 0.25) / 2 = 0.375. The
// comparisons are exact, so a change in the scaling or in the order of the arithmetic can break
// them.
TEST(CaptureSon, MonoEtTypesDEchantillons) {
  // A stereo buffer of 7 samples: 3 frames, the 7th dropped.
  EXPECT_EQ(en_mono(octets_de<float>({0.5f, 0.25f, -1.0f, 0.0f, 0.2f, 0.4f, 0.9f}), 2, TypeEchantillon::reel32),
            (std::vector<float>{0.375f, -0.5f, 0.3f}));
  // Six channels averaged over 6.
  EXPECT_EQ(en_mono(octets_de<float>({0.6f, 0.6f, 0.6f, 0.0f, 0.0f, 0.0f}), 6, TypeEchantillon::reel32),
            (std::vector<float>{0.3f}));
  // Signed 16-bit samples are divided by 32768, so the lowest reaches -1 exactly while the highest
  // stays just under 1.
  EXPECT_EQ(en_mono(octets_de<std::int16_t>({-32768, 16384, 32767, 0}), 1, TypeEchantillon::entier16),
            (std::vector<float>{-1.0f, 0.5f, 32767.0f / 32768.0f, 0.0f}));
  // Unsigned bytes have their silence at 128: 192 gives (192 - 128) / 128 = 0.5.
  EXPECT_EQ(en_mono(octets_de<std::uint8_t>({0, 128, 192, 255}), 1, TypeEchantillon::octet),
            (std::vector<float>{-1.0f, 0.0f, 0.5f, 127.0f / 128.0f}));
  // The divisor is 2^31, so 1 << 30 gives 0.5.
  EXPECT_EQ(en_mono(octets_de<std::int32_t>({INT32_MIN, 1 << 30, 0}), 1, TypeEchantillon::entier32),
            (std::vector<float>{-1.0f, 0.5f, 0.0f}));
  EXPECT_EQ(en_mono(octets_de<float>({0.5f}), 0, TypeEchantillon::reel32), (std::vector<float>{0.5f}));  // at least 1 channel
  // One sample cannot fill a two-channel frame, so nothing comes out.
  EXPECT_TRUE(en_mono(octets_de<float>({0.5f}), 2, TypeEchantillon::reel32).empty());
}

TEST(CaptureSon, FormeIllisibleEtAucunAppareil) {
  double t = 0;
  FausseCapture c(&t);
  // The context refers to this counter rather than to a copy, which lets the test watch the
  // openings advance it.
  std::uint64_t numero = 0;
  EnvoiEcoute envoi;
  auto en_vol = std::make_shared<std::atomic<std::uint64_t>>(0);
  ContexteCapture cc{c, envoi, en_vol, numero, [&] { return t; }, 0};
  // A PC without any output, listening to its own sound.
  auto r = ouvrir_flux_ecoute(cc, demande_sortie(), std::nullopt);
  ASSERT_TRUE(std::holds_alternative<ErreurSon>(r));
  // The same lack of a device is worded differently according to the source asked for.
  EXPECT_EQ(texte_erreur_son(Entree::sortie, std::get<ErreurSon>(r)), "Ce PC n'a aucune sortie son à écouter. Essayez avec un micro.");
  EXPECT_EQ(texte_erreur_son(Entree::micro, std::get<ErreurSon>(ouvrir_flux_ecoute(cc, demande_micro(), std::nullopt))),
            "Aucun micro n'est branché sur ce PC.");
  // An output whose default format is 64-bit reals; then one at rate 0.
  c.ajouter_sortie("sink:a", "Sortie", true);
  c.appareil("sink:a").forme = FormeSon{48000, 2, TypeEchantillon::autre};
  r = ouvrir_flux_ecoute(cc, demande_sortie(), std::nullopt);
  ASSERT_TRUE(std::holds_alternative<ErreurSon>(r));
  EXPECT_TRUE(std::holds_alternative<FormeIllisible>(std::get<ErreurSon>(r)));
  EXPECT_EQ(texte_erreur_son(Entree::sortie, std::get<ErreurSon>(r)),
            "Ce PC donne le son sous une forme que Orvanel ne sait pas lire. Essayez l'autre façon d'écouter.");
  // A rate of 0 is refused like an unknown sample type, although 16-bit samples are readable in
  // themselves.
  c.appareil("sink:a").forme = FormeSon{0, 2, TypeEchantillon::entier16};
  EXPECT_TRUE(std::holds_alternative<FormeIllisible>(std::get<ErreurSon>(ouvrir_flux_ecoute(cc, demande_sortie(), std::nullopt))));
  EXPECT_EQ(numero, 0u);  // no stream number spent before the format is read
  // A build failure spends a number all the same.
  c.appareil("sink:a").forme = FormeSon{48000, 2, TypeEchantillon::entier16};
  c.appareil("sink:a").echec_construction = "occupé";
  EXPECT_TRUE(std::holds_alternative<ErreurSon>(ouvrir_flux_ecoute(cc, demande_sortie(), std::nullopt)));
  EXPECT_EQ(numero, 1u);
  c.appareil("sink:a").echec_construction.reset();
  // The failed attempt kept number 1, so this stream gets 2: numbers are not given back. `r` is
  // declared after `c` and so destroyed before it, as the scripted stream's destructor still uses
  // the lock and journal of `c`.
  r = ouvrir_flux_ecoute(cc, demande_sortie(), std::nullopt);
  ASSERT_TRUE(std::holds_alternative<FluxEcoute>(r));
  EXPECT_EQ(std::get<FluxEcoute>(r).numero, 2u);
  EXPECT_EQ(std::get<FluxEcoute>(r).frequence, 48000u);
  EXPECT_EQ(std::get<FluxEcoute>(r).nom, "Sortie");
}

// A refusal is recognised in the error text whatever its case, and "pa_err_access" alone is
// enough. It has its own wording for a microphone; for an output, a refusal and a timeout read the
// same.
TEST(CaptureSon, TextesDErreur) {
  struct Cas { Entree entree; ErreurSon erreur; std::string texte; };
  const std::string refus_micro(texte_micro_refuse);
  const Cas cas[] = {
      {Entree::micro, AutreErreur{"Connection failure: ACCESS DENIED (PA_ERR_ACCESS)"}, refus_micro},
      {Entree::micro, AutreErreur{"pa_err_access"}, refus_micro},
      {Entree::sortie, AutreErreur{"Access denied (PA_ERR_ACCESS)"}, "Ce PC n'a pas pu écouter le son qu'il joue. Essayez avec un micro."},
      {Entree::sortie, AutreErreur{"Timeout"}, "Ce PC n'a pas pu écouter le son qu'il joue. Essayez avec un micro."},
      {Entree::micro, AutreErreur{"Timeout"},
       "Le micro ne répond pas : vérifiez qu'il est branché et qu'aucun autre logiciel ne le garde pour lui."},
      {Entree::micro, FormeIllisible{}, "Ce PC donne le son sous une forme que Orvanel ne sait pas lire. Essayez l'autre façon d'écouter."},
  };
  for (const Cas& c : cas) EXPECT_EQ(texte_erreur_son(c.entree, c.erreur), c.texte);
}

// Drives the two stream callbacks by hand, on one thread, and reads back the orders they put in
// the channel, which must arrive in the order they were sent.
TEST(CaptureSon, RappelsDuFlux) {
  auto [envoi, reception] = commun::canal<OrdreEcoute>();
  auto en_vol = std::make_shared<std::atomic<std::uint64_t>>(0);
  double t = 12.5;
  RappelDonnees donnees = recevoir_son(envoi, en_vol, 2, 9, TypeEchantillon::entier16, [&] { return t; });
  // Two stereo frames: (16384 + 16384) / 2 / 32768 = 0.5 and (-32768 + 0) / 2 / 32768 = -0.5. The
  // block also carries the clock's reading, 12.5, and the stream number, 9.
  donnees(octets_de<std::int16_t>({16384, 16384, -32768, 0}));
  donnees(octets_de<std::int16_t>({1}));  // no whole frame: nothing sent
  signaler_perte(envoi, 9)("débranché");
  // One block is counted; neither the incomplete frame nor the loss message adds to it.
  EXPECT_EQ(en_vol->load(), 1u);
  OrdreEcoute o;
  // The deadline is already reached, so the call does not wait: the order must be in the channel
  // by now.
  ASSERT_EQ(reception.recevoir_avant(o, std::chrono::steady_clock::now()), commun::Reception::recu);
  ASSERT_TRUE(std::holds_alternative<Echantillons>(o));
  EXPECT_EQ(std::get<Echantillons>(o).bloc, (std::vector<float>{0.5f, -0.5f}));
  EXPECT_EQ(std::get<Echantillons>(o).moment, 12.5);
  EXPECT_EQ(std::get<Echantillons>(o).numero, 9u);
  ASSERT_EQ(reception.recevoir_avant(o, std::chrono::steady_clock::now()), commun::Reception::recu);
  ASSERT_TRUE(std::holds_alternative<Perdu>(o));
  EXPECT_EQ(std::get<Perdu>(o).texte, "débranché");
  // The listening thread gone: the block is dropped and the count taken back.
  { auto r = std::move(reception); }
  donnees(octets_de<std::int16_t>({1, 2}));
  // Still 1 from the first block: receiving it did not lower the count, so that is left to whoever
  // handles the block.
  EXPECT_EQ(en_vol->load(), 1u);
}
