// French descriptions of the errno values a file operation meets.
#include "commun/message_systeme.h"

#include <cerrno>

namespace commun {

namespace {

// Turns an errno value into a French sentence by looking it up in a fixed table of number and text
// pairs. The table is scanned from the top and the first matching number gives the answer; a
// number without an entry gets a general sentence that quotes it, so the caller gets a text for
// any value.
struct Description {
  int numero;
  const char* texte;
};

// Order matters only if two names share a number on the platform, as the earlier entry then wins.
// On Linux, ENOTSUP equals EOPNOTSUPP, so its entry serves both.
constexpr Description kDescriptions[] = {
    {ENOENT, "Aucun fichier ou dossier de ce nom"},
    {ENOTDIR, "Un élément du chemin n'est pas un dossier"},
    {EISDIR, "C'est un dossier"},
    {EEXIST, "Le fichier existe déjà"},
    {ENOTEMPTY, "Le dossier n'est pas vide"},
    {EACCES, "Permission refusée"},
    {EPERM, "Opération non permise"},
    {EROFS, "Le disque est en lecture seule"},
    {ENOSPC, "Plus de place sur le disque"},
    {EDQUOT, "Quota du disque dépassé"},
    {EFBIG, "Fichier trop gros"},
    {EIO, "Erreur d'entrée-sortie"},
    {EBUSY, "Fichier ou périphérique occupé"},
    {ETXTBSY, "Fichier occupé"},
    {ENAMETOOLONG, "Nom de fichier trop long"},
    {ELOOP, "Trop de liens symboliques"},
    {EMLINK, "Trop de liens"},
    {EXDEV, "Lien impossible d'un disque à un autre"},
    {EINVAL, "Argument invalide"},
    {EMFILE, "Trop de fichiers ouverts"},
    {ENFILE, "Trop de fichiers ouverts sur le système"},
    {ENOMEM, "Mémoire insuffisante"},
    {EAGAIN, "Ressource momentanément indisponible"},
    {EINTR, "Appel interrompu"},
    {EBADF, "Descripteur de fichier invalide"},
    {ENXIO, "Périphérique ou adresse introuvable"},
    {ENODEV, "Périphérique introuvable"},
    {ESTALE, "Le fichier n'est plus accessible sur son serveur"},
    {ETIMEDOUT, "Délai d'attente dépassé"},
    {EOVERFLOW, "Valeur trop grande"},
    {ENOTSUP, "Opération non prise en charge"},
};

}  // namespace

std::string message_systeme(int numero) {
  for (const Description& d : kDescriptions)
    if (d.numero == numero) return d.texte;
  // Keeps the number visible for values outside the table: 9999 gives "Erreur du système n° 9999".
  return "Erreur du système n° " + std::to_string(numero);
}

}  // namespace commun
