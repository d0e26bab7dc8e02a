// The built-in catalogue: its 18 models, what can be driven, USB ids, strict reading, and
// the two JSON forms the commands answer.
#include <gtest/gtest.h>

#include <algorithm>

#include "sortie/catalogue.h"

using namespace sortie;

// Pins the catalogue's size, order and some of its texts: a model added, moved or reworded there
// has to be changed here too.
TEST(Catalogue, ModelesIntegres) {
  Catalogue c = lire_catalogue(texte_catalogue_integre);
  EXPECT_EQ(c.version, 1u);
  ASSERT_EQ(c.modeles.size(), 18u);
  EXPECT_EQ(c.modeles.front().id, "eurolite-pro-mk2");
  EXPECT_EQ(c.modeles.back().id, "soundswitch");
  EXPECT_TRUE(std::none_of(c.modeles.begin(), c.modeles.end(), [](const Modele& m) { return m.essaye.has_value(); }));
  std::vector<std::string> pilotables;
  for (const auto& m : c.modeles)
    if (est_pilotable(m)) pilotables.push_back(m.id);
  // The ids come in catalogue order, not sorted.
  EXPECT_EQ(pilotables, (std::vector<std::string>{"eurolite-pro-mk2", "eurolite-pro", "enttec-dmx-usb-pro",
                                                   "enttec-dmx-usb-pro-mk2", "dmxking-ultradmx-micro",
                                                   "autre-dmx-usb-pro", "art-net"}));
  // Answers the ranks, counted from 1, of the models that list `id`. Rank 2 alone has 04D8:FA63,
  // while eight models share 0403:6001, so that id cannot tell which box is plugged in.
  auto partagent = [&](IdUsb id) {
    std::vector<int> rangs;
    for (std::size_t i = 0; i < c.modeles.size(); ++i) {
      auto ids = lire_ids_usb(c.modeles[i]);
      if (std::find(ids.begin(), ids.end(), id) != ids.end()) rangs.push_back(static_cast<int>(i) + 1);
    }
    return rangs;
  };
  EXPECT_EQ(partagent({0x0403, 0x6001}), (std::vector<int>{1, 3, 4, 5, 6, 8, 9, 10}));
  EXPECT_EQ(partagent({0x04D8, 0xFA63}), (std::vector<int>{2}));
  EXPECT_EQ(partagent({0x1FC9, 0x0094}), (std::vector<int>{11}));
  EXPECT_TRUE(ids_usb_propres(c, *trouver_modele(c, "eurolite-pro")));
  EXPECT_FALSE(ids_usb_propres(c, *trouver_modele(c, "enttec-dmx-usb-pro")));
  // A model without any USB id gives false, not true for want of a rival.
  EXPECT_FALSE(ids_usb_propres(c, *trouver_modele(c, "art-net")));
  EXPECT_EQ(trouver_modele(c, "Art-Net"), nullptr);  // ids are case-sensitive
  // `trouver_modele` answers null for an unknown id, so the ids dereferenced in this test must
  // exist in the catalogue.
  const Modele& mk2 = *trouver_modele(c, "enttec-dmx-usb-pro-mk2");
  EXPECT_EQ(mk2.note, "Orvanel se sert de sa 1re sortie DMX seulement.");
  EXPECT_EQ(mk2.source, "Code de QLC+ : sans la clé de son 2e port, il se conduit comme un DMX USB Pro");
  EXPECT_EQ(trouver_modele(c, "udmx")->statut, Statut::PasEncore);
  EXPECT_EQ(trouver_modele(c, "sunlite")->marque, "Sunlite (Nicolaudie)");
  EXPECT_EQ(catalogue_integre().modeles.size(), 18u);
}

TEST(Catalogue, IdsUsb) {
  EXPECT_EQ(lire_id_usb("0403:6001"), (IdUsb{0x0403, 0x6001}));
  EXPECT_EQ(lire_id_usb("04d8:fa63"), (IdUsb{0x04D8, 0xFA63}));
  // Apart from the second and third, these have the right length of nine characters: a wrong
  // separator, a digit that is not hexadecimal or a misplaced colon must be refused too.
  for (const char* faux : {"0403-6001", "403:6001", "0403:60011", "0403:600g", "04030:601", ":04036001"})
    EXPECT_FALSE(lire_id_usb(faux)) << faux;
  Modele m;
  m.usb = {"0403-6001", "403:6001", "1FC9:0094"};
  // Malformed entries are skipped without an error: three go in, one comes out.
  EXPECT_EQ(lire_ids_usb(m), (std::vector<IdUsb>{{0x1FC9, 0x0094}}));
  // Reading takes either case, writing gives capitals.
  EXPECT_EQ(ecrire_id_usb({0x04D8, 0xFA63}), "04D8:FA63");
}

namespace {
// Makes a catalogue of one valid model with one fragment swapped; an empty `remplacer` leaves it
// intact. The fragment must occur in the text exactly as written, otherwise `replace` itself
// throws and a test expecting a refusal would pass for the wrong reason.
std::string modele_texte(std::string_view remplacer, std::string_view par) {
  std::string m = R"({"id":"x","marque":"m","nom":"n","court":"c","famille":"","liaison":"usb","usb":[],)"
                  R"("statut":"conforme","reconnaitre":"r","raison":"","note":"","source":"s"})";
  // Only the first occurrence changes: "usb" in quotes therefore hits the value of `liaison`, not
  // the key `usb` after it.
  if (!remplacer.empty()) m.replace(m.find(remplacer), remplacer.size(), par);
  return R"({"version":1,"modeles":[)" + m + "]}";
}
}  // namespace

TEST(Catalogue, LectureStricte) {
  EXPECT_NO_THROW(lire_catalogue(modele_texte("", "")));
  // An unknown key is ignored, whatever its value.
  EXPECT_NO_THROW(lire_catalogue(modele_texte(R"("id":"x",)", R"("id":"x","commentaire":[1,2],)")));
  EXPECT_NO_THROW(lire_catalogue(modele_texte(R"("source":"s")", R"("source":"s","essaye":{"le":"2025-10-23","version":"0.14"})")));
  struct Cas { std::string_view remplacer, par; };
  // Each case changes one thing in the text accepted above, so the refusal can be laid to that
  // change.
  const Cas fautes[] = {
      {R"(,"source":"s")", ""},                             // a required key missing
      {R"("conforme")", R"("Conforme")"},                   // case counts
      {R"("usb")", R"("USB")"},
      {R"("usb":[])", R"("usb":[6001])"},
      {R"("id":"x")", R"("id":"x","id":"y")"},              // a key twice
      {R"("source":"s")", R"("source":"s","essaye":{"le":"2025-10-23"})"},
      {R"("nom":"n")", R"("nom":null)"},
  };
  for (const auto& f : fautes) EXPECT_ANY_THROW(lire_catalogue(modele_texte(f.remplacer, f.par))) << f.par;
  // Here the version is missing; the next text has an array where the outer object belongs.
  EXPECT_ANY_THROW(lire_catalogue(R"({"modeles":[]})"));
  EXPECT_ANY_THROW(lire_catalogue(R"([1,[]])"));
}

TEST(Catalogue, FormesJson) {
  Catalogue c = catalogue_integre();
  const Modele& m = *trouver_modele(c, "art-net");
  nlohmann::json v = modele_en_valeur(m);
  std::vector<std::string> cles;
  for (auto it = v.begin(); it != v.end(); ++it) cles.push_back(it.key());
  // nlohmann::json keeps object keys sorted, hence the alphabetical list.
  EXPECT_EQ(cles, (std::vector<std::string>{"court", "essaye", "famille", "id", "liaison", "marque", "nom", "note",
                                             "raison", "reconnaitre", "source", "statut", "usb"}));
  // A model never tried keeps the key, with null as its value.
  EXPECT_TRUE(v["essaye"].is_null());
  EXPECT_EQ(v["liaison"], "reseau");
  EXPECT_EQ(v["usb"], nlohmann::json::array());

  Modele essaye = *trouver_modele(c, "eurolite-pro");
  // Set on a copy, since no built-in model has this field filled.
  essaye.essaye = Essaye{"2025-10-23", "0.14.5"};
  std::string compact;
  ecrire_modele_compact(essaye, compact);
  // The first 60 characters end inside the name; keep the count in step with the expected text.
  EXPECT_EQ(compact.substr(0, 60), R"({"id":"eurolite-pro","marque":"Eurolite","nom":"USB-DMX512-P)");
  EXPECT_NE(compact.find(R"("usb":["04D8:FA63"],"statut":"conforme","essaye":{"le":"2025-10-23","version":"0.14.5"},"reconnaitre":)"),
            std::string::npos);
  // Comparing parsed values ignores key order, so only the two text checks above hold the compact
  // form to its order.
  EXPECT_EQ(nlohmann::json::parse(compact), modele_en_valeur(essaye));
}
