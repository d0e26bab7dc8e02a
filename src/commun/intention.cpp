// The intent record's text and strict reading, and the moves made or made again.
#include "commun/intention.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "commun/fichiers.h"

namespace commun {

namespace {

constexpr std::string_view kSuffixeTemporaire = ".nouveau";

// A relative path of one to a few safe components, compared as written (no "." or "..", so
// nothing leads out of the data folder).
bool chemin_interieur(const std::string& texte) {
  if (texte.empty() || texte.front() == '/' || texte.back() == '/') return false;
  std::size_t debut = 0;
  int composants = 0;
  while (debut <= texte.size()) {
    const std::size_t fin = std::min(texte.find('/', debut), texte.size());
    if (!composant_sur(std::string_view(texte).substr(debut, fin - debut))) return false;
    if (++composants > 4) return false;
    debut = fin + 1;
  }
  return true;
}

bool mouvement_valide(const Mouvement& m) {
  if (!chemin_interieur(m.de) || !chemin_interieur(m.vers) || m.de == m.vers) return false;
  return !m.remplacer || m.de == m.vers + std::string(kSuffixeTemporaire);
}

std::optional<Mouvement> lire_mouvement(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  const auto de = j.find("de"), vers = j.find("vers"), remplacer = j.find("remplacer"), lot = j.find("lot"),
             essentiel = j.find("essentiel");
  if (de == j.end() || !de->is_string() || vers == j.end() || !vers->is_string()) return std::nullopt;
  if (remplacer == j.end() || !remplacer->is_boolean() || essentiel == j.end() || !essentiel->is_boolean())
    return std::nullopt;
  if (lot == j.end() || !lot->is_number_unsigned() || lot->get<std::uint64_t>() > 0xFFFFFFFFu) return std::nullopt;
  Mouvement m{de->get<std::string>(), vers->get<std::string>(), remplacer->get<bool>(), lot->get<unsigned>(),
              essentiel->get<bool>()};
  if (!mouvement_valide(m)) return std::nullopt;
  return m;
}

struct Etat {
  bool existe = false;
  dev_t peripherique = 0;
  ino_t noeud = 0;
};

Etat etat_de(const std::filesystem::path& chemin) {
  struct stat s;
  if (::lstat(chemin.c_str(), &s) != 0) return {};
  return {true, s.st_dev, s.st_ino};
}

// One move: nothing when it is made (now or before), else the system's message.
EchecFichier faire(const std::filesystem::path& dossier, const Mouvement& m) {
  const std::filesystem::path de = dossier / m.de, vers = dossier / m.vers;
  const Etat source = etat_de(de);
  if (!source.existe) return std::nullopt;
  if (m.remplacer) {
    if (::rename(de.c_str(), vers.c_str()) != 0) return message_systeme(errno);
    return std::nullopt;
  }
  const Etat cible = etat_de(vers);
  if (cible.existe && cible.peripherique == source.peripherique && cible.noeud == source.noeud) {
    if (::unlink(de.c_str()) != 0) return message_systeme(errno);
    return std::nullopt;
  }
  return deplacer_sans_remplacer(de, vers);
}

void retirer_temporaire(const std::filesystem::path& dossier, const Mouvement& m) {
  if (m.remplacer) ::unlink((dossier / m.de).c_str());
}

}  // namespace

std::string texte_intention(const std::vector<Mouvement>& mouvements) {
  nlohmann::json liste = nlohmann::json::array();
  for (const Mouvement& m : mouvements)
    liste.push_back({{"de", m.de}, {"vers", m.vers}, {"remplacer", m.remplacer}, {"lot", m.lot},
                     {"essentiel", m.essentiel}});
  return nlohmann::json{{"format", 1}, {"mouvements", std::move(liste)}}.dump(2);
}

std::optional<std::vector<Mouvement>> lire_intention(std::string_view texte) {
  const nlohmann::json j = nlohmann::json::parse(texte, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  const auto format = j.find("format"), liste = j.find("mouvements");
  if (format == j.end() || *format != 1 || liste == j.end() || !liste->is_array()) return std::nullopt;
  std::vector<Mouvement> mouvements;
  for (const nlohmann::json& element : *liste) {
    std::optional<Mouvement> m = lire_mouvement(element);
    if (!m) return std::nullopt;
    mouvements.push_back(std::move(*m));
  }
  return mouvements;
}

std::optional<EchecMouvement> faire_mouvements(const std::filesystem::path& dossier,
                                               const std::vector<Mouvement>& mouvements,
                                               const std::function<void()>& apres_chaque) {
  std::optional<EchecMouvement> echec;
  std::set<unsigned> lots_rompus;
  std::set<std::filesystem::path> touches;
  for (std::size_t i = 0; i < mouvements.size(); ++i) {
    const Mouvement& m = mouvements[i];
    if (echec || lots_rompus.count(m.lot)) {
      retirer_temporaire(dossier, m);
      continue;
    }
    touches.insert((dossier / m.de).parent_path());
    touches.insert((dossier / m.vers).parent_path());
    if (EchecFichier e = faire(dossier, m)) {
      lots_rompus.insert(m.lot);
      if (m.essentiel) echec = EchecMouvement{i, std::move(*e)};
      continue;
    }
    if (apres_chaque) apres_chaque();
  }
  for (const std::filesystem::path& d : touches) synchroniser_dossier(d);
  return echec;
}

}  // namespace commun
