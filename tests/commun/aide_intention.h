// A change of several files cut by a crash: planned and committed in a child process that dies
// at a step of its own (just after its record is written, or after one of its moves); and the
// marks such a change leaves beside its files.
#pragma once
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "commun/tout_ou_rien.h"

// Whether a file name is that of the mark a change under way leaves beside its files.
inline bool est_une_marque(std::string_view nom) { return nom.substr(0, 12) == ".changement-"; }

// The marks of changes under the data folder's acts and evenings folders ("actes/.changement-…").
inline std::vector<std::string> marques_sous(const std::filesystem::path& donnees) {
  std::vector<std::string> marques;
  for (const char* dossier : {"actes", "soirees"}) {
    std::error_code e;
    for (std::filesystem::directory_iterator it(donnees / dossier, e), fin; !e && it != fin; it.increment(e))
      if (est_une_marque(it->path().filename().string()))
        marques.push_back(std::string(dossier) + "/" + it->path().filename().string());
  }
  return marques;
}

// Dies the `fois`-th time the change reaches `etape` ("intention", "mouvement": see `ToutOuRien`).
inline void couper_a(const std::filesystem::path& dossier, std::string_view etape,
                     const std::function<void(commun::ToutOuRien&)>& planifier, int fois = 1) {
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    commun::ToutOuRien c(dossier, [etape, fois](std::string_view e) mutable {
      if (e == etape && --fois == 0) ::_exit(0);
    });
    planifier(c);
    c.valider();
    ::_exit(1);
  }
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
}

inline void couper_a_l_intention(const std::filesystem::path& dossier,
                                 const std::function<void(commun::ToutOuRien&)>& planifier) {
  couper_a(dossier, "intention", planifier);
}

// Without the capabilities that let root pass any file's mode (in a child process): the mode then
// holds for this process as for any user.
inline void sans_passe_droits() {
  __user_cap_header_struct entete{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct donnees[2]{};
  if (::syscall(SYS_capget, &entete, donnees) != 0) ::_exit(91);
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    donnees[cap / 32].effective &= ~(1u << (cap % 32));
  if (::syscall(SYS_capset, &entete, donnees) != 0) ::_exit(91);
}
