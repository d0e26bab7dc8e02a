// The audio output's core without a sound server: sinks mixed by hand through
// `Mixeur::remplir`, jump orders, the volume threshold, the start protocol of "sortie-son"
// and the texts of `ouvrir_sortie_musique`.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "aide_son.h"
#include "son/mixeur.h"
#include "son/sortie_son.h"

using namespace std::chrono_literals;
using essai::Dossier;

namespace {

// A source of `images` frames whose samples are all `valeur`, counting its jumps.
class SourceConstante final : public son::SourceEchantillons {
 public:
  SourceConstante(std::int16_t valeur, std::size_t images, std::uint16_t canaux, std::uint32_t frequence,
                  std::shared_ptr<std::vector<son::Duree>> sauts = nullptr)
      : valeur_(valeur), total_(images * canaux), canaux_(canaux), frequence_(frequence), sauts_(std::move(sauts)) {
    bloc_.assign(4096, valeur);
  }
  std::optional<std::int16_t> echantillon_suivant() override {
    if (lus_ >= total_) return std::nullopt;
    ++lus_;
    return valeur_;
  }
  std::span<const std::int16_t> bloc_suivant(std::size_t maximum) override {
    const std::size_t n = std::min({maximum, total_ - lus_, bloc_.size()});
    lus_ += n;
    return {bloc_.data(), n};
  }
  std::size_t taille_bloc() const override { return bloc_.size(); }
  std::uint16_t nombre_canaux() const override { return canaux_; }
  std::uint32_t frequence_echantillons() const override { return frequence_; }
  std::optional<son::Duree> duree_totale() const override { return std::nullopt; }
  std::optional<std::string> se_placer(son::Duree cible) override {
    if (sauts_) sauts_->push_back(cible);
    lus_ = std::min(total_, static_cast<std::size_t>(cible.count() * frequence_ / 1000000000) * canaux_);
    return std::nullopt;
  }

 private:
  std::int16_t valeur_;
  std::size_t total_, lus_ = 0;
  std::uint16_t canaux_;
  std::uint32_t frequence_;
  std::vector<std::int16_t> bloc_;
  std::shared_ptr<std::vector<son::Duree>> sauts_;
};

// An output whose mixing the test drives by hand.
class SortieManuelle final : public son::SortieAudio {
 public:
  son::OuEchec<std::shared_ptr<son::PuitsMusique>> creer_puits() override { return mixeur.creer_puits(); }
  void fermer() override {
    fermee = true;
    mixeur.fermer();
  }
  // Mixes `images` frames of the stream format; answers them.
  std::vector<float> tirer(std::size_t images, son::FormatFlux f = {48000, 2}) {
    std::vector<float> s(images * f.canaux);
    mixeur.remplir(s.data(), images, f, latence);
    return s;
  }
  son::Mixeur mixeur;
  double latence = 0;  // how long the server holds what is written before it is heard
  std::atomic<bool> fermee{false};
};

class SystemeFactice final : public son::SystemeAudio {
 public:
  std::chrono::milliseconds attente{0};
  std::shared_ptr<SortieManuelle> sortie = std::make_shared<SortieManuelle>();
  std::optional<std::string> echec;
  son::OuEchec<std::shared_ptr<son::SortieAudio>> ouvrir_sortie(std::chrono::milliseconds) override {
    std::this_thread::sleep_for(attente);
    if (echec) return son::Echec{*echec};
    return std::shared_ptr<son::SortieAudio>(sortie);
  }
};

}  // namespace

TEST(Puits, SeuilDuVolume) {
  son::Mixeur m;
  auto p = std::get<std::shared_ptr<son::PuitsMusique>>(m.creer_puits());
  struct Cas {
    float avant, demande, apres;
  };
  const Cas cas[] = {
      {0.5f, 0.5004f, 0.5f}, {0.5f, 0.502f, 0.502f}, {0.5f, 0.499f, 0.5f},
      {1.0f, 0.0f, 0.0f},    {0.3f, NAN, 0.3f},      {0.0f, 0.0011f, 0.0011f},
  };
  for (const auto& c : cas) {
    p->poser_volume(c.avant);
    p->regler_volume(c.demande);
    EXPECT_EQ(p->volume(), c.apres) << c.avant << " -> " << c.demande;
  }
}

TEST(Puits, MixageVolumeCanauxEtSomme) {
  SortieManuelle s;
  auto a = std::get<std::shared_ptr<son::PuitsMusique>>(s.creer_puits());
  auto b = std::get<std::shared_ptr<son::PuitsMusique>>(s.creer_puits());
  a->ajouter_source(std::make_unique<SourceConstante>(16384, 48000, 1, 48000));  // mono, 0.5
  b->ajouter_source(std::make_unique<SourceConstante>(8192, 48000, 2, 48000));   // stereo, 0.25
  a->poser_volume(0.5f);
  auto sortie = s.tirer(480);
  for (float x : sortie) EXPECT_FLOAT_EQ(x, 0.5f * 0.5f + 0.25f);
  b->mettre_en_pause(true);
  sortie = s.tirer(480);
  for (float x : sortie) EXPECT_FLOAT_EQ(x, 0.25f);
  b.reset();  // dropped by its last holder: silent
  a.reset();
  sortie = s.tirer(480);
  for (float x : sortie) EXPECT_EQ(x, 0.0f);
}

TEST(Puits, ReechantillonneEtFinit) {
  SortieManuelle s;
  auto p = std::get<std::shared_ptr<son::PuitsMusique>>(s.creer_puits());
  p->ajouter_source(std::make_unique<SourceConstante>(16384, 44100, 2, 44100));  // 1 s at 44100
  std::size_t non_nuls = 0;
  for (int i = 0; i < 120; ++i)
    for (float x : s.tirer(480)) non_nuls += std::fabs(x) > 1e-3f;
  // 1 s of sound at the stream's 48000 Hz (two channels), give or take the resampler's edges.
  EXPECT_NEAR(static_cast<double>(non_nuls) / 2, 48000.0, 64.0);
  EXPECT_EQ(p->sources_en_file(), 0u);
}

TEST(Puits, SautsEtFinDeLaMusique) {
  SortieManuelle s;
  auto p = std::get<std::shared_ptr<son::PuitsMusique>>(s.creer_puits());
  auto sauts = std::make_shared<std::vector<son::Duree>>();
  p->ajouter_source(std::make_unique<SourceConstante>(1000, 48000 * 10, 2, 48000, sauts));
  // A negative or non-number target goes to 0; the order waits for the mixing thread.
  for (double cible : {-3.0, std::nan(""), 2.5}) {
    auto futur = std::async(std::launch::async, [&] { return son::sauter_musique(*p, cible); });
    EXPECT_EQ(futur.wait_for(100ms), std::future_status::timeout);
    s.tirer(480);
    ASSERT_EQ(futur.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(futur.get(), std::nullopt);
  }
  EXPECT_EQ(*sauts, (std::vector<son::Duree>{0s, 0s, 2500ms}));
  EXPECT_NEAR(p->lire_position(), 2.5, 0.011);  // the target right after the jump (then it plays on)
  // A newer order replaces a pending one, which is answered with success.
  auto premier = p->ordonner_saut(1s);
  auto second = p->ordonner_saut(3s);
  EXPECT_EQ(premier.wait_for(0s), std::future_status::ready);
  s.tirer(480);
  EXPECT_EQ(second.get(), std::nullopt);
  EXPECT_EQ(sauts->back(), 3s);
  // Played out: a jump answers success at once and moves nothing.
  while (p->sources_en_file() > 0) s.tirer(48000);
  const auto avant = sauts->size();
  EXPECT_EQ(son::sauter_musique(*p, 1.0), std::nullopt);
  EXPECT_EQ(sauts->size(), avant);
}

// The server holds a quarter of a second: a music whose decoding ended still plays until its
// last sound is heard, and a flush in that quarter (a second music, a pause of another) mixes
// its end again instead of losing it.
TEST(Puits, FinEntendueEtFinMelangeeDeNouveauApresUnVidage) {
  SortieManuelle s;
  s.latence = 0.25;
  auto p = std::get<std::shared_ptr<son::PuitsMusique>>(s.creer_puits());
  p->ajouter_source(std::make_unique<SourceConstante>(16384, 48000, 2, 48000));  // 1 s
  s.tirer(48000);
  s.tirer(4800);  // the decoding ended at 1.0 s of stream time; about 0.75 s heard
  EXPECT_EQ(p->sources_en_file(), 1u) << "the end is not heard yet";
  EXPECT_LT(p->lire_position(), 1.0);
  // The queue is flushed from what is heard, as the platform's output does.
  auto horloge = s.mixeur.horloge();
  const auto maintenant = std::chrono::steady_clock::now();
  const double h = horloge->figer(maintenant);
  ASSERT_LT(h, 0.95);
  s.mixeur.rembobiner(h);
  horloge->reprendre_a(h, maintenant);
  std::size_t sonores = 0;
  for (float x : s.tirer(24000)) sonores += std::fabs(x) > 1e-3f;
  EXPECT_NEAR(static_cast<double>(sonores) / 2, (1.0 - h) * 48000, 2.0) << "the end of the music mixed again";
  for (int i = 0; i < 5 && p->sources_en_file() > 0; ++i) s.tirer(48000);
  EXPECT_EQ(p->sources_en_file(), 0u) << "played out once its end is heard";
  EXPECT_NEAR(p->lire_position(), 1.0, 0.001);
  EXPECT_EQ(son::sauter_musique(*p, 0.5), std::nullopt);  // played out: success at once
  EXPECT_NEAR(p->lire_position(), 1.0, 0.001);
}

// What the ear told is never taken back: the pause or the flush may be decided at a moment
// earlier than a reading another thread made meanwhile.
TEST(Horloge, CeQuiEstDitNeReculeJamais) {
  using Instant = son::HorlogeFlux::Instant;
  const std::function<void(son::HorlogeFlux&, Instant)> gels[] = {
      [](son::HorlogeFlux& h, Instant t) { h.suspendre(t); },
      [](son::HorlogeFlux& h, Instant t) { h.reprendre_a(h.figer(t), t); },
  };
  for (const auto& geler : gels) {
    son::HorlogeFlux h;
    const Instant t0 = std::chrono::steady_clock::now();
    h.noter(1.0, 0.2, t0);  // 0.8 s heard at t0, 1.0 s written
    const double lu = h.entendu(t0 + 50ms);
    EXPECT_NEAR(lu, 0.85, 1e-9);
    geler(h, t0 + 20ms);
    EXPECT_GE(h.entendu(t0 + 60ms), lu);
    EXPECT_GE(h.entendu(t0 + 30ms), lu);
  }
}

TEST(Puits, SautSansReponseEnTroisSecondesMetEnPause) {
  SortieManuelle s;
  auto p = std::get<std::shared_ptr<son::PuitsMusique>>(s.creer_puits());
  p->ajouter_source(std::make_unique<SourceConstante>(1000, 48000 * 10, 2, 48000));
  const auto debut = std::chrono::steady_clock::now();
  const auto issue = son::sauter_avec_delai(p, 4.0, 300ms);  // no mixing: no answer
  const auto duree = std::chrono::steady_clock::now() - debut;
  EXPECT_EQ(issue.sorte, son::IssueSaut::Sorte::SansReponse);
  EXPECT_GE(duree, 300ms);
  EXPECT_LT(duree, 600ms);
  EXPECT_TRUE(p->en_pause());
  s.tirer(480);  // the thread left behind ends once the output takes the order
  EXPECT_EQ(p->lire_position(), 4.0);
  p->mettre_en_pause(false);
  s.tirer(480);
  EXPECT_EQ(son::sauter_avec_delai(p, 5.0, 300ms).sorte, son::IssueSaut::Sorte::SansReponse);
}

TEST(Puits, FermetureRepondAuxSautsEnAttente) {
  SortieManuelle s;
  auto p = std::get<std::shared_ptr<son::PuitsMusique>>(s.creer_puits());
  p->ajouter_source(std::make_unique<SourceConstante>(1000, 48000, 2, 48000));
  auto futur = p->ordonner_saut(0s);
  s.fermer();
  EXPECT_EQ(futur.get(), "sortie son fermée");
  EXPECT_EQ(*son::texte_echec(s.creer_puits()), "sortie son (la sortie son est fermée)");
}

TEST(LienSortieSon, DemarrageEtTextes) {
  // No audio facility given: the link's text.
  EXPECT_EQ(std::get<std::string>(son::demarrer_sortie_son(nullptr).sortie), "sortie son introuvable");
  // A facility that fails: "pas de sortie son (…)", and every opening fails with it.
  auto echoue = std::make_shared<SystemeFactice>();
  echoue->echec = "Connection refused";
  auto lien = son::demarrer_sortie_son(echoue);
  EXPECT_EQ(std::get<std::string>(lien.sortie), "pas de sortie son (Connection refused)");
  EXPECT_EQ(*son::texte_echec(son::ouvrir_sortie_musique(lien, essai::fixture("balayage.wav"))),
            "pas de sortie son (Connection refused)");
  // A facility that answers too late: the setup goes on; the late output is closed at once.
  auto lent = std::make_shared<SystemeFactice>();
  lent->attente = 600ms;
  const auto debut = std::chrono::steady_clock::now();
  auto lien_lent = son::demarrer_sortie_son(lent, 200ms);
  EXPECT_LT(std::chrono::steady_clock::now() - debut, 500ms);
  EXPECT_EQ(std::get<std::string>(lien_lent.sortie), "sortie son introuvable");
  for (int i = 0; i < 100 && !lent->sortie->fermee; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(lent->sortie->fermee);
  // A facility that opens: the output is held until the stop sender goes.
  auto bon = std::make_shared<SystemeFactice>();
  {
    auto lien_bon = son::demarrer_sortie_son(bon);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<son::SortieAudio>>(lien_bon.sortie));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(bon->sortie->fermee);
  }
  for (int i = 0; i < 100 && !bon->sortie->fermee; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(bon->sortie->fermee);
}

TEST(LienSortieSon, OuvertureDUneMusique) {
  auto systeme = std::make_shared<SystemeFactice>();
  auto lien = son::demarrer_sortie_son(systeme);
  Dossier d;
  essai::ecrire(d / "abime.mp3", "abc");
  struct Cas {
    std::filesystem::path chemin;
    std::string texte;
  };
  const Cas cas[] = {
      {d / "Chanson.mp3", "La musique de cet acte n'est pas sur ce PC (Chanson.mp3) : remettez-la dans le dossier des musiques."},
      {d / "abime.mp3", "musique illisible ("},
  };
  for (const auto& c : cas) {
    const auto r = son::ouvrir_sortie_musique(lien, c.chemin);
    ASSERT_NE(son::texte_echec(r), nullptr);
    EXPECT_TRUE(son::texte_echec(r)->starts_with(c.texte)) << *son::texte_echec(r);
  }
  auto r = son::ouvrir_sortie_musique(lien, essai::fixture("balayage.wav"));
  ASSERT_TRUE(std::holds_alternative<son::MusiqueOuverte>(r));
  auto& m = std::get<son::MusiqueOuverte>(r);
  EXPECT_EQ(m.duree, 6.0);
  EXPECT_TRUE(m.puits->en_pause());  // born paused: silent, at 0
  EXPECT_EQ(m.puits->sources_en_file(), 1u);
  for (float x : systeme->sortie->tirer(4800)) EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(m.puits->lire_position(), 0.0);
  systeme->sortie->fermer();
  EXPECT_EQ(*son::texte_echec(son::ouvrir_sortie_musique(lien, essai::fixture("balayage.wav"))),
            "sortie son (la sortie son est fermée)");
}
