// Look-ups in the catalogue and its JSON forms.
#include "commun/json/ecriture.h"
#include "sortie/catalogue.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace sortie {

// Names links and statuses, finds models by id or USB pair, and writes a model in two JSON forms.
// USB entries are kept as text and pass through lire_id_usb whenever numbers are needed, so the
// uniqueness test compares parsed pairs and letter case doesn't matter. Both JSON forms take their
// words from nom_liaison and nom_statut, and a key added to one must be added by hand to the
// other. Nothing here keeps state between calls.
std::string_view nom_liaison(Liaison l) { return l == Liaison::Usb ? "usb" : "reseau"; }

std::string_view nom_statut(Statut s) {
  switch (s) {
    case Statut::Essaye: return "essaye";
    case Statut::Conforme: return "conforme";
    case Statut::PasEncore: return "pasEncore";
    case Statut::Impossible: break;
  }
  return "impossible";
}

namespace {
std::optional<std::uint16_t> lire_hex4(std::string_view s) {
  if (s.size() != 4) return std::nullopt;
  std::uint16_t v = 0;
  // Checked first because from_chars stops at the first bad character and keeps what it has read:
  // "04G3" would give 4. Four checked digits always fit in 16 bits, so its result needs no test.
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  std::from_chars(s.data(), s.data() + 4, v, 16);
  return v;
}
}  // namespace

std::optional<IdUsb> lire_id_usb(std::string_view e) {
  // The length test comes first, so that e[4] and both substr calls stay in range.
  if (e.size() != 9 || e[4] != ':') return std::nullopt;
  auto v = lire_hex4(e.substr(0, 4));
  auto p = lire_hex4(e.substr(5, 4));
  if (!v || !p) return std::nullopt;
  return IdUsb{*v, *p};
}

// Unreadable entries are dropped silently, so the result can be shorter than m.usb.
std::vector<IdUsb> lire_ids_usb(const Modele& m) {
  std::vector<IdUsb> ids;
  for (const auto& e : m.usb)
    if (auto id = lire_id_usb(e)) ids.push_back(*id);
  return ids;
}

std::string ecrire_id_usb(IdUsb id) {
  static constexpr char hex[] = "0123456789ABCDEF";
  // The string starts as nine colons and the loop skips index 4, which leaves the separator. For
  // 0x0403 the shifts 12, 8, 4 and 0 give '0', '4', '0', '3'.
  std::string s(9, ':');
  for (int i = 0; i < 4; ++i) {
    s[i] = hex[(id.first >> (12 - 4 * i)) & 0xF];
    s[5 + i] = hex[(id.second >> (12 - 4 * i)) & 0xF];
  }
  return s;
}

// The pointer leads into c.modeles and dangles once that vector is changed or destroyed.
const Modele* trouver_modele(const Catalogue& c, std::string_view id) {
  for (const auto& m : c.modeles)
    if (m.id == id) return &m;
  return nullptr;
}

bool est_pilotable(const Modele& m) {
  return !m.famille.empty() && (m.statut == Statut::Essaye || m.statut == Statut::Conforme);
}

bool ids_usb_propres(const Catalogue& c, const Modele& m) {
  auto siens = lire_ids_usb(m);
  if (siens.empty()) return false;
  for (const auto& autre : c.modeles) {
    // Skips by id rather than by address, so m may be a copy of the catalogue's entry.
    if (autre.id == m.id) continue;
    for (const auto& id : lire_ids_usb(autre))
      if (std::find(siens.begin(), siens.end(), id) != siens.end()) return false;
  }
  return true;
}

nlohmann::json modele_en_valeur(const Modele& m) {
  nlohmann::json essaye = nullptr;
  if (m.essaye) essaye = {{"le", m.essaye->le}, {"version", m.essaye->version}};
  return {{"id", m.id},
          {"marque", m.marque},
          {"nom", m.nom},
          {"court", m.court},
          {"famille", m.famille},
          {"liaison", nom_liaison(m.liaison)},
          {"usb", m.usb},
          {"statut", nom_statut(m.statut)},
          {"essaye", essaye},
          {"reconnaitre", m.reconnaitre},
          {"raison", m.raison},
          {"note", m.note},
          {"source", m.source}};
}

namespace {
void texte_json(std::string_view s, std::string& dans) { json::ecrire_texte_json(dans, s); }
void membre(std::string_view cle, std::string_view valeur, std::string& dans) {
  texte_json(cle, dans);
  dans += ':';
  texte_json(valeur, dans);
}
}  // namespace

// Built by hand because nlohmann::json would sort the keys. The comma operator guarantees that
// each member is appended before its separator.
void ecrire_modele_compact(const Modele& m, std::string& d) {
  d += '{';
  membre("id", m.id, d), d += ',';
  membre("marque", m.marque, d), d += ',';
  membre("nom", m.nom, d), d += ',';
  membre("court", m.court, d), d += ',';
  membre("famille", m.famille, d), d += ',';
  membre("liaison", nom_liaison(m.liaison), d), d += ',';
  texte_json("usb", d), d += ":[";
  for (std::size_t i = 0; i < m.usb.size(); ++i) {
    if (i) d += ',';
    texte_json(m.usb[i], d);
  }
  d += "],";
  membre("statut", nom_statut(m.statut), d), d += ',';
  texte_json("essaye", d), d += ':';
  if (m.essaye) {
    d += '{';
    membre("le", m.essaye->le, d), d += ',';
    membre("version", m.essaye->version, d);
    d += '}';
  } else {
    d += "null";
  }
  d += ',';
  membre("reconnaitre", m.reconnaitre, d), d += ',';
  membre("raison", m.raison, d), d += ',';
  membre("note", m.note, d), d += ',';
  membre("source", m.source, d);
  d += '}';
}

}  // namespace sortie
