// The package's members checked one by one, then written by libarchive under the folder.
#include "maj/depaquetage.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "maj/erreur_maj.h"

namespace maj {
namespace {

using Lecteur = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Ecrivain = std::unique_ptr<archive, decltype(&archive_write_free)>;

std::string texte_erreur(archive* a) {
  const char* t = archive_error_string(a);
  return t ? t : "erreur inconnue";
}

// A relative path without any ".." component: it leads nowhere above its start.
bool descendant(std::string_view chemin) {
  if (chemin.empty() || chemin.front() == '/') return false;
  while (!chemin.empty()) {
    const auto i = chemin.find('/');
    if (chemin.substr(0, i) == "..") return false;
    if (i == std::string_view::npos) break;
    chemin.remove_prefix(i + 1);
  }
  return true;
}

void verifier_membre(archive_entry* membre) {
  const char* nom_c = archive_entry_pathname(membre);
  const std::string nom = nom_c ? nom_c : "";
  const auto refus = [&](const std::string& pourquoi) { throw ErreurMaj("paquet refusé : « " + nom + " » " + pourquoi); };
  if (!descendant(nom)) refus("sort du dossier");
  const mode_t type = archive_entry_filetype(membre);
  const bool lien_dur = archive_entry_hardlink(membre) != nullptr;  // its own type may be unset
  if (!lien_dur && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
    refus("n’est ni un fichier, ni un dossier, ni un lien");
  if (archive_entry_mode(membre) & (S_ISUID | S_ISGID)) refus("porte un bit set-id");
  // A link leads only below its own folder (symbolic) or below the top (hard): wherever a
  // chain of such links goes, it stays inside.
  if (const char* dur = archive_entry_hardlink(membre); dur && !descendant(dur)) refus("est un lien vers l’extérieur");
  if (type == AE_IFLNK) {
    const char* cible = archive_entry_symlink(membre);
    if (!cible || !descendant(cible)) refus("est un lien vers l’extérieur");
  }
}

// The member's path (and hard-link target) placed under the folder.
void placer(archive_entry* membre, const std::filesystem::path& dossier) {
  archive_entry_copy_pathname(membre, (dossier / archive_entry_pathname(membre)).c_str());
  if (const char* dur = archive_entry_hardlink(membre))
    archive_entry_copy_hardlink(membre, (dossier / dur).c_str());
  archive_entry_set_perm(membre, archive_entry_perm(membre) & 0777);
}

void copier_donnees(archive* lecteur, archive* disque) {
  for (;;) {
    const void* bloc = nullptr;
    std::size_t taille = 0;
    la_int64_t position = 0;
    const int r = archive_read_data_block(lecteur, &bloc, &taille, &position);
    if (r == ARCHIVE_EOF) return;
    if (r != ARCHIVE_OK) throw ErreurMaj("paquet illisible : " + texte_erreur(lecteur));
    if (archive_write_data_block(disque, bloc, taille, position) != ARCHIVE_OK)
      throw ErreurMaj("paquet : " + texte_erreur(disque));
  }
}

}  // namespace

void depaqueter(std::string_view paquet, const std::filesystem::path& dossier_donne) {
  // A path without symbolic links, so that libarchive's refusal to write through one only
  // concerns the links of the package itself.
  const std::filesystem::path dossier = std::filesystem::canonical(dossier_donne);
  Lecteur lecteur(archive_read_new(), archive_read_free);
  Ecrivain disque(archive_write_disk_new(), archive_write_free);
  if (!lecteur || !disque) throw ErreurMaj("mémoire épuisée");
  archive_read_support_filter_xz(lecteur.get());
  archive_read_support_format_tar(lecteur.get());
  archive_write_disk_set_options(disque.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
  if (archive_read_open_memory(lecteur.get(), paquet.data(), paquet.size()) != ARCHIVE_OK)
    throw ErreurMaj("paquet illisible : " + texte_erreur(lecteur.get()));
  for (;;) {
    archive_entry* membre = nullptr;
    const int r = archive_read_next_header(lecteur.get(), &membre);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) throw ErreurMaj("paquet illisible : " + texte_erreur(lecteur.get()));
    verifier_membre(membre);
    placer(membre, dossier);
    if (archive_write_header(disque.get(), membre) != ARCHIVE_OK)
      throw ErreurMaj("paquet : " + texte_erreur(disque.get()));
    copier_donnees(lecteur.get(), disque.get());
    if (archive_write_finish_entry(disque.get()) != ARCHIVE_OK)
      throw ErreurMaj("paquet : " + texte_erreur(disque.get()));
  }
  if (archive_write_close(disque.get()) != ARCHIVE_OK) throw ErreurMaj("paquet : " + texte_erreur(disque.get()));
}

}  // namespace maj
