// The box commands on a real shared record: the choice check, trying and keeping a box with
// its file and copies, the box description, the diagnosis text and the state sentences.
#include <gtest/gtest.h>

#include <fstream>

#include "aide_sortie.h"
#include "sortie/commandes_boitier.h"

using namespace sortie;
namespace fs = std::filesystem;
using essai::fichiers;

namespace {

// A shared record filled by hand, with no output running, so each test sets the published state
// itself. The ports are held here as well as in the record, so a later poser changes what the
// commands see. The folder is declared first and therefore removed last.
struct BancCommandes {
  essai::DossierTemporaire dossier;
  std::shared_ptr<essai::PortsEssai> ports = std::make_shared<essai::PortsEssai>();
  PartageSortie p;
  BancCommandes() {
    p.dossier = dossier.chemin();
    p.catalogue = std::make_shared<const Catalogue>(catalogue_integre());
    p.ports = ports;
    p.reseau = std::make_shared<EtatReseau>(ReglageArtnet{ipv4_nulle, 6454, 6454});
    p.nomsFamilles = {"dmx-usb-pro", "art-net"};
    p.adresse_locale = [] { return std::optional<std::string>("192.168.1.20"); };
    p.choix.choixGarde = nouveau_choix_boitier("");
    // One port for each case: a pair of ids shared by several models, with a serial number; a pair
    // that no model has; and a pair that belongs to eurolite-pro alone.
    ports->poser({PortUsb{"/dev/ttyUSB0", "FT1", 0x0403, 0x6001}, PortUsb{"/dev/ttyUSB1", std::nullopt, 0x1234, 0x5678},
                  PortUsb{"/dev/ttyACM0", std::nullopt, 0x04D8, 0xFA63}});
  }
  // The record's own choice goes in as the known one, because a request for the box already saved
  // is answered from it.
  std::variant<ChoixBoitier, Refus> verifier(ChoixBoitier c) { return verifier_choix_boitier(p, std::move(c), p.choix); }
  // An accepted choice becomes the word "accepté", so a refusal that fails to come shows up
  // plainly in the comparison.
  std::string refus(ChoixBoitier c) {
    auto r = verifier(std::move(c));
    return std::holds_alternative<Refus>(r) ? std::get<Refus>(r).phrase : "accepté";
  }
  // ADD_FAILURE is used because the ASSERT macros need a function that returns void. After a
  // refusal the empty choice is returned, and the test goes on to its other checks.
  ChoixBoitier accepte(ChoixBoitier c) {
    auto r = verifier(std::move(c));
    if (auto* refus = std::get_if<Refus>(&r)) ADD_FAILURE() << refus->phrase;
    return std::holds_alternative<ChoixBoitier>(r) ? std::get<ChoixBoitier>(r) : ChoixBoitier{};
  }
};

// Builds a request as a caller would send it. The serial number, name and identity stay empty and
// the version is not set: the check has to supply what it needs.
ChoixBoitier choix(std::string modele, std::string port = "", std::string adresse = "", std::uint16_t univers = 0,
                   std::string confirme = "") {
  ChoixBoitier c;
  c.modele = std::move(modele);
  c.port = std::move(port);
  c.adresse = std::move(adresse);
  c.univers = univers;
  c.confirme = std::move(confirme);
  return c;
}


}  // namespace

TEST(VerifierChoix, Refus) {
  BancCommandes b;
  const std::string pas = std::string(phrase_pas_pris_en_charge), prise = std::string(phrase_prise_inconnue);
  EXPECT_EQ(b.refus(choix("")), pas);
  // "origine" cannot be asked for afresh; it is accepted only when it is already the saved choice,
  // as ReprendLeChoixConnu shows.
  EXPECT_EQ(b.refus(choix("origine")), pas);
  EXPECT_EQ(b.refus(choix("inexistant")), pas);
  EXPECT_EQ(b.refus(choix("enttec-open-dmx", "/dev/ttyUSB0")), pas);
  EXPECT_EQ(b.refus(choix("daslight-dvc")), pas);
  // A model whose ids are shared needs a port to tell it apart. No port, a port that is not
  // plugged in and a port with other ids all get the same sentence.
  EXPECT_EQ(b.refus(choix("enttec-dmx-usb-pro")), prise);
  EXPECT_EQ(b.refus(choix("enttec-dmx-usb-pro", "/dev/ttyUSB9")), prise);
  EXPECT_EQ(b.refus(choix("enttec-dmx-usb-pro", "/dev/ttyUSB1")), prise);  // a port of another pair
  // Each fault of a network choice has its own sentence: three numbers instead of four, a last
  // number of 255, a public address, and a universe one past 32767.
  EXPECT_EQ(b.refus(choix("art-net", "", "192.168.1")), phrase_adresse_forme);
  EXPECT_EQ(b.refus(choix("art-net", "", "10.0.0.255")), phrase_adresse_pas_boitier);
  EXPECT_EQ(b.refus(choix("art-net", "", "8.8.8.8")), phrase_adresse_hors_reseau);
  EXPECT_EQ(b.refus(choix("art-net", "", "192.168.1.30", 32768)), phrase_univers);
  // The model stays in the catalogue, but without its driver family in the record it is refused
  // like an unknown one.
  b.p.nomsFamilles = {"dmx-usb-pro"};
  EXPECT_EQ(b.refus(choix("art-net", "", "192.168.1.30")), pas);
}

TEST(VerifierChoix, ChoixAcceptes) {
  BancCommandes b;
  // The port, address, universe and date mean nothing without a box, so they are dropped and the
  // result equals a new "sans" choice.
  ChoixBoitier sans = choix("sans", "/dev/ttyUSB0", "10.0.0.1", 3, "2025-10-23");
  EXPECT_EQ(b.accepte(sans), nouveau_choix_boitier("sans"));
  ChoixBoitier usb = b.accepte(choix("enttec-dmx-usb-pro", "/dev/ttyUSB0", "", 0, "2025-10-23"));
  EXPECT_EQ(usb.port, "/dev/ttyUSB0");
  // The request had no serial number: it is taken from the listed port, whose serial is FT1.
  EXPECT_EQ(usb.serie, "FT1");
  EXPECT_EQ(usb.confirme, "2025-10-23");
  EXPECT_EQ(usb.version, 1u);
  // A date that does not have the form 2025-10-23 is dropped without refusing the choice: slashes
  // here, and a one-digit day below.
  ChoixBoitier propre = b.accepte(choix("eurolite-pro", "", "", 0, "2025/10/23"));
  EXPECT_EQ(propre.port, "");  // found by its own ids alone
  EXPECT_EQ(propre.confirme, "");
  EXPECT_EQ(b.accepte(choix("eurolite-pro", "", "", 0, "2025-10-2")).confirme, "");
  ChoixBoitier reseau = choix("art-net", "", " 192.168.1.30 ", 7);
  // The escape byte and the text-direction mark U+202E are removed and the ends trimmed. The
  // visible "[31m" stays, since only the control character itself is taken out.
  reseau.nom = "  Mon\x1b[31m boîtier\xE2\x80\xAE ";
  reseau.identite = " 00:1A:2B:3C:4D:5E ";
  ChoixBoitier r = b.accepte(reseau);
  EXPECT_EQ(r.adresse, "192.168.1.30");
  EXPECT_EQ(r.univers, 7);
  EXPECT_EQ(r.nom, "Mon[31m boîtier");
  EXPECT_EQ(r.identite, "00:1a:2b:3c:4d:5e");
  // The identity is kept only as six pairs joined by colons, in lower case. With hyphens it
  // becomes empty, and the choice is still accepted.
  reseau.identite = "00-1a-2b-3c-4d-5e";
  EXPECT_EQ(b.accepte(reseau).identite, "");
  // A node heard at that address gives its own name and identity.
  ReponseNoeud n;
  n.nom = "Noeud entendu";
  n.identite = "aa:bb:cc:dd:ee:ff";
  // The reply is noted as heard just now. What the node says of itself then wins over the name in
  // the request, and fills in the identity that was dropped.
  b.p.reseau->noter_reponse(*lire_ipv4("192.168.1.30"), n, HorlogeMonotone::now());
  r = b.accepte(reseau);
  EXPECT_EQ(r.nom, "Noeud entendu");
  EXPECT_EQ(r.identite, "aa:bb:cc:dd:ee:ff");
}

TEST(VerifierChoix, ReprendLeChoixConnu) {
  BancCommandes b;
  ChoixBoitier garde = nouveau_choix_boitier("enttec-dmx-usb-pro");
  garde.port = "/dev/ttyUSB0";
  // This differs from the serial FT1 of the plugged port, so the result shows whether the saved
  // choice was reused or built again from the port list.
  garde.serie = "ANCIENNE";
  garde.confirme = "2024-01-02";
  b.p.choix.choixGarde = garde;
  ChoixBoitier r = b.accepte(choix("enttec-dmx-usb-pro", "/dev/ttyUSB0"));
  EXPECT_EQ(r.serie, "ANCIENNE");     // copied whole
  EXPECT_EQ(r.confirme, "2024-01-02");  // the saved date kept
  b.p.choix.choixGarde = nouveau_choix_boitier("origine");
  EXPECT_EQ(b.accepte(choix("origine")), nouveau_choix_boitier("origine"));
  b.p.choix.choixGarde.version = 2;  // made by a newer version: never reused
  EXPECT_EQ(b.refus(choix("origine")), phrase_pas_pris_en_charge);
}

TEST(BoitierChoisir, FichierCopiesEtEssais) {
  BancCommandes b;
  // The first choice is put on disk beforehand, so that boitier_choisir has a file to copy before
  // it writes the new one.
  ASSERT_FALSE(ecrire_choix_boitier(b.dossier.chemin(), b.p.choix.choixGarde));
  auto r = boitier_choisir(b.p, choix("art-net", "", "192.168.1.30", 0, "2025-10-23"), std::nullopt);
  ASSERT_TRUE(std::holds_alternative<VueBoitier>(r));
  EXPECT_EQ(b.p.choix.generation, 1u);
  auto noms = fichiers(b.dossier.chemin());
  ASSERT_EQ(noms.size(), 2u);
  EXPECT_EQ(noms[0].rfind("boitier.avant-", 0), 0u);
  // Read back from the file and not from the record, which proves that the choice would survive a
  // restart.
  EXPECT_EQ(lire_choix_au_demarrage(b.dossier.chemin(), false).adresse, "192.168.1.30");

  // The same box again: nothing written, no copy, but a trial ends.
  ASSERT_TRUE(std::holds_alternative<VueBoitier>(boitier_essayer(b.p, choix("sans"), std::nullopt)));
  EXPECT_TRUE(b.p.choix.choixEssai);
  ASSERT_TRUE(std::holds_alternative<VueBoitier>(boitier_choisir(b.p, choix("art-net", "", "192.168.1.30"), std::nullopt)));
  EXPECT_FALSE(b.p.choix.choixEssai);
  EXPECT_EQ(fichiers(b.dossier.chemin()).size(), 2u);
  // The second request carried no date, and the date saved with the first one is not lost.
  EXPECT_EQ(b.p.choix.choixGarde.confirme, "2025-10-23");

  // Neighbouring universes tried on the saved box: 1, 2, 1 again, then another address.
  for (std::uint16_t u : {1, 2, 1}) boitier_essayer(b.p, choix("art-net", "", "192.168.1.30", u), std::nullopt);
  boitier_essayer(b.p, choix("art-net", "", "192.168.1.31", 5), std::nullopt);
  // Each universe is noted once, in the order tried. Universe 5 was tried at .31, which is not the
  // saved address .30, so it is not in the list.
  EXPECT_EQ(b.p.choix.universEssayes, (std::vector<std::uint16_t>{1, 2}));
  // Universes 3 to 19 would bring the list to 19 entries; it is held at eight.
  for (std::uint16_t u = 3; u < 20; ++u) boitier_essayer(b.p, choix("art-net", "", "192.168.1.30", u), std::nullopt);
  EXPECT_EQ(b.p.choix.universEssayes.size(), 8u);
  boitier_choisir(b.p, choix("art-net", "", "192.168.1.40"), std::nullopt);
  EXPECT_TRUE(b.p.choix.universEssayes.empty());  // the saved box moved to another address

  // Refusals leave everything untouched.
  auto avant = b.p.choix.generation;
  // A sentence in the third argument is a reason not to change the box now. The call gives a
  // refusal, and the unchanged generation shows that the record was not touched.
  auto garde = boitier_choisir(b.p, choix("sans"), std::string("Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le d'abord."));
  ASSERT_TRUE(std::holds_alternative<Refus>(garde));
  EXPECT_EQ(b.p.choix.generation, avant);
}

TEST(BoitierChoisir, EcritureImpossible) {
  BancCommandes b;
  // The data folder is a regular file, so boitier.json cannot be written inside it.
  b.p.dossier = b.dossier.chemin() / "fichier";
  std::ofstream(b.p.dossier) << "x";
  auto r = boitier_choisir(b.p, choix("sans"), std::nullopt);
  ASSERT_TRUE(std::holds_alternative<Refus>(r));
  EXPECT_EQ(std::get<Refus>(r).phrase.rfind("Le choix n'a pas pu être enregistré : ", 0), 0u);
  EXPECT_EQ(std::get<Refus>(r).phrase.back(), '.');
  // A failed write must leave the record as it was. Otherwise the program would use a box that the
  // next start knows nothing of.
  EXPECT_EQ(b.p.choix.generation, 0u);
  EXPECT_EQ(b.p.choix.choixGarde.modele, "");
}

TEST(VueBoitier, Description) {
  BancCommandes b;
  b.p.choix.choixGarde = nouveau_choix_boitier("origine");
  // An easily seen value, to show that the view blanks the serial number: its key stays among the
  // nine, but the text is empty.
  b.p.choix.choixGarde.serie = "SECRET";
  b.p.publie.etat = EtatBoitier::absent();
  VueBoitier v = decrire_boitier(b.p);
  EXPECT_FALSE(v.enPlace);
  std::string texte = ecrire_vue_boitier(v);
  // With a start position of 0, rfind tests for a prefix. The raw text fixes the order of the
  // first keys, which the parsed form below cannot show.
  EXPECT_EQ(texte.rfind(R"({"code":"absent","branche":false,"lieu":"","texte":"Boîtier non branché : rien n'est envoyé )"
                        R"(aux lampes","origine":true,"provisoire":false,"enPlace":false,"choix":{"version":1,)", 0),
            0u) << texte;
  auto j = nlohmann::json::parse(texte);
  // "origine" names no model of the catalogue, so there is none to describe.
  EXPECT_EQ(j["modele"], nullptr);
  EXPECT_EQ(j["choix"]["serie"], "");
  EXPECT_EQ(j["choix"].size(), 9u);
  ASSERT_EQ(j["usb"].size(), 2u);  // the port of an unknown pair is left out
  EXPECT_EQ(j["usb"][0]["ids"], "0403:6001");
  // Eight models share 0403:6001, so the ids alone cannot name the box and "certain" is null. The
  // other port's pair fits a single model, which is named.
  EXPECT_EQ(j["usb"][0]["modeles"].size(), 8u);
  EXPECT_EQ(j["usb"][0]["certain"], nullptr);
  EXPECT_EQ(j["usb"][1]["certain"], "eurolite-pro");
  EXPECT_EQ(j["nouvelleAdresse"], nullptr);

  b.p.publie.etat = EtatBoitier::branche("/dev/ttyUSB0");
  // The published state belongs to generation 0, and the trial below moves the choice to 1. As
  // long as the two differ, enPlace is false.
  b.p.publie.generationEtat = 0;
  boitier_essayer(b.p, choix("enttec-dmx-usb-pro", "/dev/ttyUSB0"), std::nullopt);
  j = nlohmann::json::parse(ecrire_vue_boitier(decrire_boitier(b.p)));
  EXPECT_EQ(j["provisoire"], true);
  EXPECT_EQ(j["enPlace"], false);  // the output has not taken the trial up yet
  EXPECT_EQ(j["choix"]["modele"], "enttec-dmx-usb-pro");
  EXPECT_EQ(j["modele"]["court"], "Enttec Pro");
  // The port counts as held because the published state names it as the one the output has open.
  EXPECT_EQ(j["usb"][0]["tenu"], true);
}

TEST(VueBoitier, NouvelleAdresseDUnBoitierMuet) {
  BancCommandes b;
  ChoixBoitier c = nouveau_choix_boitier("art-net");
  c.adresse = "192.168.1.20";
  c.identite = "00:1a:2b:3c:4d:5e";
  b.p.choix.choixGarde = c;
  // The last argument 0 means that the box does not answer, which is when a new address is worth
  // looking for.
  b.p.publie.etat = EtatBoitier::reseau("192.168.1.20", "", 0);
  ReponseNoeud r;
  r.identite = c.identite;
  auto maintenant = HorlogeMonotone::now();
  // The saved identity was heard three seconds ago at .31 while the choice says .20, so .31 is
  // offered as the new address.
  b.p.reseau->noter_reponse(*lire_ipv4("192.168.1.31"), r, maintenant - std::chrono::seconds(3));
  EXPECT_EQ(decrire_boitier(b.p).nouvelleAdresse, "192.168.1.31");
  // This reply is older than the other and carries no identity, yet it withdraws the offer:
  // something still answers at the saved address.
  b.p.reseau->noter_reponse(*lire_ipv4("192.168.1.20"), ReponseNoeud{}, maintenant - std::chrono::seconds(5));
  EXPECT_EQ(decrire_boitier(b.p).nouvelleAdresse, std::nullopt);
}

TEST(EtatBoitier, NomsEtPhrases) {
  // The number given to EtatBoitier::reseau picks the state: 0 for silent, 1 for answering, 2 when
  // another program holds the network port. The box's name appears only when it answers, and an
  // empty name leaves no double space.
  struct Cas { EtatBoitier e; const char* nom; const char* phrase; };
  const Cas cas[] = {
      {EtatBoitier::branche("/dev/ttyUSB0"), "branche", "Boîtier branché (/dev/ttyUSB0)"},
      {EtatBoitier::occupe("/dev/ttyUSB0"), "occupe",
       "Boîtier pris par un autre logiciel (/dev/ttyUSB0) : fermez-le pour piloter les lampes d'ici"},
      {EtatBoitier::absent(), "absent", "Boîtier non branché : rien n'est envoyé aux lampes"},
      {EtatBoitier::erreur("envoi coupé (x)"), "erreur", "Boîtier : envoi coupé (x)"},
      {EtatBoitier::a_choisir(), "aChoisir", "Aucun boîtier n'est encore choisi : rien n'est envoyé aux lampes"},
      {EtatBoitier::sans(), "sans", "Sans boîtier : rien n'est envoyé aux lampes"},
      {EtatBoitier::inconnu(), "inconnu",
       "Ce boîtier a été choisi avec une version plus récente de Orvanel : choisissez-le de nouveau"},
      {EtatBoitier::reseau("192.168.1.20", "Node 1", 0), "reseauMuet",
       "Boîtier réseau (192.168.1.20) : les ordres partent, mais il ne répond pas. Est-il allumé et branché ?"},
      {EtatBoitier::reseau("192.168.1.20", "Node 1", 1), "reseau", "Boîtier réseau Node 1 (192.168.1.20) : il répond"},
      {EtatBoitier::reseau("192.168.1.20", "", 1), "reseau", "Boîtier réseau (192.168.1.20) : il répond"},
      {EtatBoitier::reseau("192.168.1.20", "", 2), "reseauSourd",
       "Boîtier réseau (192.168.1.20) : les ordres partent, mais un autre logiciel de feltanes tient le port réseau : "
       "Orvanel ne peut pas entendre le boîtier"},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(nom_etat_boitier(c.e), c.nom);
    EXPECT_EQ(texte_etat_boitier(c.e), c.phrase);
  }
}

TEST(Resume, TexteDuDiagnostic) {
  BancCommandes b;
  b.ports->poser({});
  b.p.adresse_locale = [] { return std::optional<std::string>(); };
  b.p.publie.etat = EtatBoitier::a_choisir();
  // The whole text is compared, so this fixes the order of the lines and the wording each one has
  // when there is nothing to report.
  EXPECT_EQ(boitier_resume(b.p, std::nullopt),
            "Orvanel 0.14.5\n"
            "Boîtier : aucun boîtier choisi\n"
            "État : Aucun boîtier n'est encore choisi : rien n'est envoyé aux lampes [aChoisir]\n"
            "Lampe vue clignoter par ce boîtier : pas encore\n"
            "Vitesse du port : 250000 bauds\n"
            "Prises USB vues : aucune\n"
            "Adresse du PC sur le réseau local : inconnue\n"
            "Prise réseau : pas ouverte (aucune recherche, aucun boîtier réseau choisi)\n"
            "Boîtiers réseau vus : aucun\n"
            "Univers voisin essayé : non");

  b.ports->poser({PortUsb{"/dev/ttyUSB0", std::nullopt, 0x0403, 0x6001}, PortUsb{"/dev/ttyACM0", std::nullopt, 0x04D8, 0xFA63}});
  b.p.adresse_locale = [] { return std::optional<std::string>("192.168.1.20"); };
  b.p.choix.choixGarde = nouveau_choix_boitier("art-net");
  b.p.choix.choixGarde.adresse = "192.168.1.30";
  // With a trial under way the report describes the tried box, not the saved one, and says that it
  // is not kept yet.
  b.p.choix.choixEssai = nouveau_choix_boitier("soundswitch");
  b.p.choix.universEssayes = {1, 2};
  ReponseNoeud n;
  // Each pair is a universe and whether the node says it is sending frames there. The report
  // numbers the outputs from 1.
  n.sorties = {{0, true}, {1, false}};
  b.p.reseau->noter_reponse(*lire_ipv4("192.168.1.30"), n, HorlogeMonotone::now());
  std::string t = boitier_resume(b.p, LampeEssai{LampeEssai::Trouvee::Oui, "par-64", 17, "Marque", "PAR 64", 1});
  EXPECT_NE(t.find("\nBoîtier : SoundSwitch Micro DMX Interface, Control One [soundswitch]\n"
                   "Statut : ne peut pas marcher avec Orvanel\n"
                   "Ce choix est à l'essai : il n'est pas encore gardé.\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\nPrises USB vues : /dev/ttyUSB0 (0403:6001), /dev/ttyACM0 (04D8:FA63)\n"), std::string::npos);
  EXPECT_NE(t.find("\nAdresse du PC sur le réseau local : 192.168.1.20\n"), std::string::npos);
  EXPECT_NE(t.find("\nBoîtiers réseau vus :\n  sans nom — 192.168.1.30 : 1re sortie univers 0 (il dit en sortir des "
                   "trames), 2e sortie univers 1 (il ne dit pas en sortir de trames) ; entendu il y a 0 s\n"),
            std::string::npos) << t;
  EXPECT_NE(t.find("\nUnivers voisin essayé : oui (univers 1, 2)\n"
                   "Lampe de l'essai : fiche « Marque PAR 64 » [par-64], adresse 17, 1 canaux"), std::string::npos);
  // The last word is "canaux", so the report ends without a newline.
  EXPECT_EQ(t.back(), 'x');
}

TEST(BoitierReseau, VueDuReseau) {
  BancCommandes b;
  ReponseNoeud n;
  n.nom = "B";
  n.sorties = {{3, true}};
  b.p.reseau->noter_reponse(*lire_ipv4("192.168.1.9"), n, HorlogeMonotone::now());
  b.p.reseau->noter_reponse(*lire_ipv4("10.0.0.2"), ReponseNoeud{}, HorlogeMonotone::now());
  std::string t = boitier_reseau(b.p);
  EXPECT_EQ(t.rfind(R"({"ecoute":false,"prise":"aucune","adressePc":"192.168.1.20","noeuds":[)", 0), 0u) << t;
  auto j = nlohmann::json::parse(t);
  ASSERT_EQ(j["noeuds"].size(), 2u);
  EXPECT_EQ(j["noeuds"][0]["adresse"], "10.0.0.2");  // by address, first octet first
  // The view gives the rank from 1 and the universe, and leaves out whether the node says it is
  // sending.
  EXPECT_EQ(j["noeuds"][1]["sorties"], nlohmann::json::parse(R"([{"rang":1,"univers":3}])"));
  EXPECT_EQ(j["prisEnCharge"], true);
  // Asking for the view also opens a search of about ten seconds. Passing a later time to
  // recherche_ouverte checks both sides of that limit without waiting.
  EXPECT_TRUE(b.p.reseau->recherche_ouverte(HorlogeMonotone::now() + std::chrono::seconds(9)));
  EXPECT_FALSE(b.p.reseau->recherche_ouverte(HorlogeMonotone::now() + std::chrono::seconds(11)));
}
