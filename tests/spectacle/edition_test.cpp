// Deciding a change of an act: which lanes are in force, what is refused, what must be written.
#include <gtest/gtest.h>

#include "spectacle/edition.h"

using namespace spectacle;

namespace {

// Lanes built here differ only in lamp and start, so a comparison in the table below shows which
// source they came from: l1 the file, l2 the open act, l3 the request.
Voie voie(std::string lampe, double debut) {
  Bloc b;
  b.debut = debut;
  b.duree = 1;
  return Voie{"", "", {std::move(lampe)}, false, {b}};
}

// Lanes as the lane rules leave them.
std::vector<Voie> nettoyees(std::vector<Voie> v) {
  normaliser_voies(v);
  return v;
}

// The two cue marks are stored out of order on purpose, t 2 before t 1; NomsEtReperes relies on
// this to tell a cleaned list from a stored one.
Acte acte() {
  Acte a;
  a.id = "perso-1";
  a.nom = "Valse";
  a.aLaMain = true;
  a.reperes = {Repere{2, "b", {}, 0}, Repere{1, "a", {}, 0}};
  return a;
}

}  // namespace

TEST(Edition, PistesEnVigueurEtRefus) {
  const std::vector<Voie> du_fichier = nettoyees({voie("l1", 1)});
  const std::vector<Voie> de_l_ouvert = nettoyees({voie("l2", 2)});
  // Left uncleaned, unlike the two lists above: the row that accepts them expects
  // nettoyees(recues), so the decision itself must apply the lane rules.
  const std::vector<Voie> recues = {voie("l3", 3)};
  struct Cas {
    const char* nom;
    EtatPistes fichier;
    std::optional<EtatPistes> ouvert;  // the act is open with its lanes in this state
    bool avec_voies;
    std::string refus;                 // empty: accepted
    // In a row with a refusal, this field and the two after it are fillers: the loop moves on
    // before comparing them.
    std::vector<Voie> voies;
    EtatPistes etat;
    bool ecrire_voies;
  };
  const Cas cas[] = {
      {"file read, no lanes sent", EtatPistes::lu, std::nullopt, false, "", du_fichier, EtatPistes::lu, false},
      {"file read, lanes sent", EtatPistes::lu, std::nullopt, true, "", nettoyees(recues), EtatPistes::lu, true},
      {"file read, the open act's lanes do not count", EtatPistes::lu, EtatPistes::lu, false, "", du_fichier,
       EtatPistes::lu, false},
      {"file set aside since opening: the open act's lanes are written again", EtatPistes::illisible, EtatPistes::lu,
       false, "", de_l_ouvert, EtatPistes::lu, true},
      {"file held: no lanes may be sent", EtatPistes::tenu, EtatPistes::lu, true, kPistesTenuesRefus, {},
       EtatPistes::lu, false},
      {"file held, act open: its lanes, nothing written", EtatPistes::tenu, EtatPistes::lu, false, "", de_l_ouvert,
       EtatPistes::lu, false},
      {"newer lanes", EtatPistes::plusRecent, std::nullopt, true, kPistesPlusRecentes, {}, EtatPistes::lu, false},
      {"partly understood lanes", EtatPistes::enPartie, std::nullopt, true, kPistesEnPartie, {}, EtatPistes::lu, false},
      {"newer lanes kept as they are", EtatPistes::plusRecent, std::nullopt, false, "", du_fichier,
       EtatPistes::plusRecent, false},
      {"set aside, the open act's lanes held", EtatPistes::illisible, EtatPistes::tenu, true, kPistesTenuesRefus, {},
       EtatPistes::lu, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // An unreadable or held file is given without lanes, so when such a row expects l2, the lanes
    // can only have come from the open act.
    const bool sans_voies_lues = c.fichier == EtatPistes::illisible || c.fichier == EtatPistes::tenu;
    const PistesLues fichier{sans_voies_lues ? std::vector<Voie>() : du_fichier, c.fichier, std::nullopt, {}};
    std::optional<VoiesOuvertes> ouvertes;
    if (c.ouvert) ouvertes = VoiesOuvertes{de_l_ouvert, *c.ouvert};
    Modification m;
    m.id = "perso-1";
    m.nom = "Tango";
    // Lanes not sent stay an empty optional, which keeps the lanes in force; that differs from
    // sending a list.
    if (c.avec_voies) m.voies = recues;
    const auto r = decider_changement(acte(), m, fichier, ouvertes);
    if (!c.refus.empty()) {
      ASSERT_TRUE(std::holds_alternative<std::string>(r));
      EXPECT_EQ(std::get<std::string>(r), c.refus);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Changement>(r)) << std::get<std::string>(r);
    const Changement& ch = std::get<Changement>(r);
    EXPECT_EQ(ch.voies, c.voies);
    EXPECT_EQ(ch.etat, c.etat);
    EXPECT_EQ(ch.ecrire_voies, c.ecrire_voies);
    // Each row renames Valse to Tango, so the act file is due for writing even where ecrire_voies
    // is false: the two writes are decided separately.
    EXPECT_TRUE(ch.renomme);
    EXPECT_TRUE(ch.ecrire_acte);
  }
}

TEST(Edition, NomsEtReperes) {
  const PistesLues rien;
  // A refusal would make std::get throw and fail the test, so the cases below need no check of
  // their own for it.
  const auto decider = [&](Modification m) { return std::get<Changement>(decider_changement(acte(), m, rien, {})); };
  struct Cas {
    std::optional<std::string> nom;
    std::string attendu;
  };
  // A name of blanks only, no-break space included, keeps the stored one; blanks around Tango are
  // trimmed, and 70 letters are cut to 60.
  for (const Cas& c : {Cas{std::nullopt, "Valse"}, Cas{" \t\n\u00A0", "Valse"}, Cas{"\n Tango \u2003", "Tango"},
                       Cas{std::string(70, 'e'), std::string(60, 'e')}, Cas{"Valse", "Valse"}}) {
    Modification m;
    m.nom = c.nom;
    const Changement ch = decider(m);
    EXPECT_EQ(ch.acte.nom, c.attendu);
    EXPECT_EQ(ch.renomme, c.attendu != "Valse");
    EXPECT_EQ(ch.ecrire_acte, ch.renomme);
    // Without cue marks sent, the stored ones are cleaned for the answer but not written.
    EXPECT_EQ(ch.acte.reperes[0].nom, "a");
  }
  Modification m;
  m.reperes = acte().reperes;
  EXPECT_TRUE(decider(m).ecrire_acte);  // sent back as stored but out of order: cleaned, so changed
  // Already in order this time, but the stored act is not, so the result still differs from what
  // is stored.
  m.reperes = {Repere{1, "a", {}, 0}, Repere{2, "b", {}, 0}};
  EXPECT_TRUE(decider(m).ecrire_acte);
  // Once the stored marks are clean too, sending the same ones changes nothing and no write is
  // asked for.
  Acte trie = acte();
  normaliser_reperes(trie.reperes);
  const auto meme = decider_changement(trie, m, rien, {});
  EXPECT_FALSE(std::get<Changement>(meme).ecrire_acte);
  // A fade of 45 is brought down to 30.
  m.reperes = {Repere{1, "a", {}, 45}, Repere{2, "b", {}, 0}};
  EXPECT_EQ(std::get<Changement>(decider_changement(trie, m, rien, {})).acte.reperes[0].fondu, 30);
}
