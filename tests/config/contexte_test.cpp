// The application context: the policy text, the window settings, and the lookup of the
// screen's files by the path the web view asks for.
#include "config/contexte.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "config/politique_securite.h"

namespace config {
namespace {

// Checks what the application context hands the window: the content policy text, the window
// settings, the count of granted operations and the store of screen files. The same two script
// hashes and the same short list of embedded files feed the policy builder, the context and the
// store, so their results can be compared with one another. Path lookup and media types are then
// checked from tables of cases.
const std::array<std::string_view, 2> sources{
    "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='",
    "'sha256-ypeBEsobvcr6wjGzmiPcTaeG7/gUfE5yuYB3ha/uSLs='"};

// The contents stay empty because the tests look only at the paths and at the number of files.
const std::array<FichierEmbarque, 5> fichiers{{
    {"/index.html", {}, 0},
    {"/app.js", {}, 0},
    {"/apropos.html", {}, 0},
    {"/aide/index.html", {}, 0},
    {"/vendor/three.module.min.js", {}, 0},
}};

TEST(PolitiqueSecurite, directives_dans_l_ordre) {
  EXPECT_EQ(politique_securite({}),
            "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
            "connect-src ipc:");
  // The hashes go into `script-src` alone, after 'self', in array order with one space before
  // each; the other directives do not change.
  EXPECT_EQ(politique_securite(sources),
            "default-src 'self'; script-src 'self' "
            "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=' "
            "'sha256-ypeBEsobvcr6wjGzmiPcTaeG7/gUfE5yuYB3ha/uSLs='; style-src 'self'; "
            "img-src 'self' data:; connect-src ipc:");
}

TEST(PolitiqueSecurite, aucune_origine_reseau) {
  const std::string p = politique_securite(sources);
  // The search is by substring, so "unsafe" would catch both 'unsafe-inline' and 'unsafe-eval'.
  for (std::string_view interdit : {"http", "https:", "ws:", "*", "unsafe", "localhost"})
    EXPECT_EQ(p.find(interdit), std::string::npos) << interdit;
}

TEST(Contexte, identite_fenetre_et_politique) {
  const Contexte c = creer_contexte({fichiers, sources});
  EXPECT_EQ(c.identite.produit, "Orvanel");
  EXPECT_EQ(c.identite.version, "0.14.5");
  EXPECT_EQ(c.identite.identifiant, "fr.kervalsoft.feltanes");
  const ReglagesFenetre& f = c.fenetre;
  EXPECT_EQ(f.etiquette, "main");
  EXPECT_EQ(f.titre, "Orvanel");
  EXPECT_EQ(f.page, "index.html");
  EXPECT_EQ(f.taille.largeur, 1280);
  EXPECT_EQ(f.taille.hauteur, 760);
  EXPECT_EQ(f.minimum.largeur, 1024);
  EXPECT_EQ(f.minimum.hauteur, 620);
  EXPECT_FALSE(f.maximum.has_value());
  EXPECT_TRUE(f.maximisee && f.visible && f.focus && f.decoree && f.redimensionnable);
  EXPECT_TRUE(f.accepte_depots && f.scripts);
  EXPECT_FALSE(f.plein_ecran || f.centree || f.raccourcis_zoom || f.vue_privee);
  EXPECT_EQ(c.politique_securite, politique_securite(sources));
  EXPECT_EQ(c.permissions.nombre_autorisees(), 93u);
  EXPECT_EQ(c.ecran.nombre(), fichiers.size());
}

TEST(MagasinEcran, chemins_et_replis) {
  // A path is matched as it stands, with ".html" added or with "/index.html" added; failing these,
  // the root page is served. So "/aide" reaches "/aide/index.html", while "/aide/" gets
  // "/index.html".
  const MagasinEcran m({fichiers, sources});
  const struct {
    std::string_view demande, servi;
  } cas[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index", "/index.html"},
      {"/index.html", "/index.html"},
      {"/app.js", "/app.js"},
      {"app.js", "/app.js"},
      {"//app.js", "/app.js"},
      {"/apropos", "/apropos.html"},
      {"/aide", "/aide/index.html"},
      {"/aide/", "/index.html"},
      {"/vendor/three.module.min.js", "/vendor/three.module.min.js"},
      {"/inconnu.js", "/index.html"},
      {"/../etc/passwd", "/index.html"},
      {"/APP.JS", "/index.html"},
  };
  for (const auto& c : cas) {
    const FichierEmbarque* f = m.trouver(c.demande);
    // Ends the test on a null result, since the next check reads through the pointer.
    ASSERT_NE(f, nullptr) << c.demande;
    EXPECT_EQ(f->chemin, c.servi) << c.demande;
  }
}

TEST(MagasinEcran, sans_index_rien_n_est_servi_au_hasard) {
  const std::array<FichierEmbarque, 1> seul{{{"/app.js", {}, 0}}};
  const MagasinEcran m({seul, {}});
  EXPECT_EQ(m.trouver("/app.js")->chemin, "/app.js");
  // With no "/index.html" in the store the fallback has nothing to give, so the answer is null and
  // not some other file.
  EXPECT_EQ(m.trouver("/autre"), nullptr);
  EXPECT_EQ(m.trouver(""), nullptr);
}

TEST(TypeMedia, par_extension) {
  const struct {
    std::string_view chemin, type;
  } cas[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/app.js", "text/javascript; charset=utf-8"},
      {"/vendor/three.module.min.js", "text/javascript; charset=utf-8"},
      {"/style.css", "text/css; charset=utf-8"},
      {"/vendor/three.LICENSE.txt", "text/plain; charset=utf-8"},
      {"/logo.svg", "image/svg+xml"},
      {"/icone.png", "image/png"},
      {"/sans-extension", "application/octet-stream"},
      {"/dossier.d/fichier", "application/octet-stream"},
      {"/.cache", "application/octet-stream"},
  };
  // A dot counts only inside the last path segment and after its first character:
  // "/dossier.d/fichier" and "/.cache" both get the generic type.
  for (const auto& c : cas) EXPECT_EQ(type_media(c.chemin), c.type) << c.chemin;
}

}  // namespace
}  // namespace config
