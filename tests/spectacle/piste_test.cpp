// The frame file: its two shapes, what makes it damaged, the step checks, the images built,
// and the content of a hand-made act.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../donnees/aide_dossier.h"
#include "spectacle/contenu_acte.h"
#include "spectacle/piste.h"

using namespace spectacle;
namespace fs = std::filesystem;

namespace {

// The table built from a text, or the sentence (reader's messages prefixed "abîmées: ").
std::variant<TablePas, std::string> table(std::string_view texte) {
  auto piste = lire_pas(texte);
  if (auto* m = std::get_if<std::string>(&piste)) return "abîmées: " + *m;
  return TablePas::construire(std::get<PisteFichier>(piste));
}

std::string phrase(std::string_view texte) {
  auto t = table(texte);
  return std::holds_alternative<std::string>(t) ? std::get<std::string>(t) : "ok";
}

}  // namespace

TEST(Piste, DeuxPasEtLeursImages) {
  for (const char* texte : {R"({"autre":{"pas":[]},"pas":[[0,1,[[3,200,0]]],[5,2,[[4,100,1]]]]})",
                            R"([[[0,1,[[3,200,0]]],[5,2,[[4,100,1]]]]])"}) {
    SCOPED_TRACE(texte);
    const auto t = table(texte);
    ASSERT_TRUE(std::holds_alternative<TablePas>(t)) << std::get<std::string>(t);
    const TablePas& p = std::get<TablePas>(t);
    ASSERT_EQ(p.nombre(), 2u);
    EXPECT_EQ(p.debut(1), 5);
    EXPECT_EQ(p.duree(1), 2);
    EXPECT_EQ(p.valeurs(0)[3], 200);
    EXPECT_EQ(p.drapeaux(0)[3], 0);
    EXPECT_EQ(p.valeurs(1)[3], 200);  // values carry over
    EXPECT_EQ(p.valeurs(1)[4], 100);
    EXPECT_EQ(p.drapeaux(1)[4], 1);
    EXPECT_EQ(p.drapeaux(1)[3], 0);   // flags do not
    EXPECT_EQ(p.pas_commences(-1), 0u);
    EXPECT_EQ(p.pas_commences(0), 1u);
    EXPECT_EQ(p.pas_commences(4.99), 1u);
    EXPECT_EQ(p.pas_commences(5), 2u);
  }
}

TEST(Piste, CellulesRepeteesEtDrapeaux) {
  const auto t = table(R"({"pas":[[0,1,[[7,10,7],[7,20,0],[8,30,255]]]]})");
  const TablePas& p = std::get<TablePas>(t);
  EXPECT_EQ(p.valeurs(0)[7], 20);  // the later cell wins, value and flag
  EXPECT_EQ(p.drapeaux(0)[7], 0);
  EXPECT_EQ(p.drapeaux(0)[8], 1);  // any flag from 1 to 255 counts
  EXPECT_EQ(phrase(R"({"pas":[]})"), "ok");
  EXPECT_EQ(phrase(R"({"pas":[[0,1,[]],[0,1,[]]]})"), "ok");  // equal starts
  EXPECT_EQ(phrase(R"({"pas":[[-4,1,[]]]})"), "ok");          // the first start is not checked
  EXPECT_EQ(phrase(R"({"pas":[[0,1,[[511,1,0]]]]})"), "ok");
}

TEST(Piste, FichiersRefuses) {
  struct Cas {
    const char* texte;
    const char* debut;  // the start of the expected sentence
  };
  const Cas cas[] = {
      {R"({"pas":[[5,1,[]],[4,1,[]]]})", "pas 2 : début ou durée impossible"},
      {R"({"pas":[[0,0,[]]]})", "pas 1 : début ou durée impossible"},
      {R"({"pas":[[0,1,[]],[1,-2,[]]]})", "pas 2 : début ou durée impossible"},
      {R"({"pas":[[0,1,[[512,1,0]]]]})", "pas 1 : canal 513 hors de l'univers"},
      {R"({"pas":[[0,1,[[70000,1,0]]]]})", "abîmées: invalid value: integer `70000`, expected u16"},
      {R"({"pas":[[0,1,[[1,256,0]]]]})", "abîmées: invalid value: integer `256`, expected u8"},
      {R"({"pas":[[0,1,[[1,2,-1]]]]})", "abîmées: invalid value: integer `-1`, expected u8"},
      {R"({"pas":[[0,1,[[1,2.0,0]]]]})", "abîmées: invalid type: floating point `2.0`, expected u8"},
      {R"({"pas":[[0,1,[[1,2]]]]})", "abîmées: invalid length 2"},
      {R"({"pas":[[0,1,[[1,2,3,4]]]]})", "abîmées: invalid length"},
      {R"({"pas":[[0,1]]})", "abîmées: invalid length 2"},
      {R"({"pas":[[0,1,[],4]]})", "abîmées: invalid length"},
      {R"({"pas":[["0",1,[]]]})", "abîmées: invalid type: string \"0\", expected f64"},
      {R"({"pas":[[0,1,{}]]})", "abîmées: invalid type: map, expected a sequence of cells"},
      {R"({"autre":1})", "abîmées: missing field `pas`"},
      {R"({"pas":[],"pas":[]})", "abîmées: duplicate field `pas`"},
      {R"([[],[]])", "abîmées: trailing characters"},
      {R"([])", "abîmées: invalid length 0"},
      {R"(7)", "abîmées: invalid type: integer `7`, expected struct PisteFichier"},
      {R"({"pas":[]} x)", "abîmées: [json.exception.parse_error"},
      {"", "abîmées: [json.exception.parse_error"},
  };
  for (const Cas& c : cas) {
    const std::string p = phrase(c.texte);
    EXPECT_TRUE(p.starts_with(c.debut)) << c.texte << " -> " << p;
  }
}

TEST(Piste, LireLesTramesDUnActe) {
  DossierTemporaire d;
  const auto sentence = [&](std::string_view id) {
    auto r = lire_trames(d.chemin(), id);
    return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : "ok";
  };
  EXPECT_EQ(sentence("x"), "feltanes de l'acte illisibles (Aucun fichier ou dossier de ce nom)");
  fs::create_directories(d.chemin() / "actes/x.piste.json");
  EXPECT_EQ(sentence("x"), "feltanes de l'acte illisibles (C'est un dossier)");
  ecrire(d.chemin() / "actes/y.piste.json", R"({"pas":[[0,1,[[1,2,3]]]]})");
  EXPECT_EQ(sentence("y"), "ok");
  ecrire(d.chemin() / "actes/z.piste.json", R"({"pas":[[0,1,[[1,2,3]]]})");
  EXPECT_TRUE(sentence("z").starts_with("feltanes de l'acte abîmées ([json.exception.parse_error")) << sentence("z");
}

TEST(Contenu, SorteSelonLesVoies) {
  Voie muette{"m", "", {"l"}, true, {Bloc{}}};
  Voie vide{"v", "", {"l"}, false, {}};
  Voie jouee{"j", "", {"l"}, false, {Bloc{}}};
  EXPECT_EQ(preparer_contenu_acte({}, {})->sorte(), ContenuActe::Sorte::reperes);
  EXPECT_EQ(preparer_contenu_acte({}, {muette, vide})->sorte(), ContenuActe::Sorte::reperes);
  const ContenuPartage c = preparer_contenu_acte({Repere{}}, {muette, vide, jouee});
  EXPECT_EQ(c->sorte(), ContenuActe::Sorte::voies);
  EXPECT_EQ(c->voies().size(), 3u);  // the whole list, muted and empty lanes included
  EXPECT_EQ(c->reperes().size(), 1u);
  EXPECT_TRUE(ContenuActe::de_trames(std::make_shared<TablePas>())->fait_de_trames());
}

// A frame file too large for the memory the process may have: the damaged-file sentence, not
// a crash. The sanitizers reserve their own address space up front and cannot run under such a
// limit: there the case is skipped (it runs in a build without them).
TEST(Piste, TropGrandePourLaMemoire) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' reserved address space does not fit under a memory limit";
#else
  DossierTemporaire d;
  fs::create_directories(d.chemin() / "actes");
  {
    std::ofstream f(d.chemin() / "actes/gros.piste.json", std::ios::binary);
    f << "{\"pas\":[";
    for (int s = 0; s < 60000; ++s) f << (s ? "," : "") << '[' << s << ",1,[[1,2,1],[3,4,1]]]";
    f << "]}";
  }
  int tube[2];
  ASSERT_EQ(::pipe(tube), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(tube[0]);
    // Room for what is mapped now and a few megabytes: never for 60 000 images of 1 KiB.
    rlimit limite{};
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    limite.rlim_cur = limite.rlim_max = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + (24u << 20);
    ::setrlimit(RLIMIT_AS, &limite);
    auto r = lire_trames(d.chemin(), "gros");
    const std::string phrase = std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : "ok";
    [[maybe_unused]] const auto n = ::write(tube[1], phrase.data(), phrase.size());
    ::_exit(0);
  }
  ::close(tube[1]);
  std::string lu;
  char tampon[512];
  for (ssize_t n; (n = ::read(tube[0], tampon, sizeof tampon)) > 0;) lu.append(tampon, static_cast<std::size_t>(n));
  ::close(tube[0]);
  int etat = 0;
  ::waitpid(pid, &etat, 0);
  EXPECT_TRUE(WIFEXITED(etat) && WEXITSTATUS(etat) == 0);
  EXPECT_EQ(lu, "feltanes de l'acte abîmées (trop grandes pour la mémoire)");
#endif
}
