// A change of several files cut by a crash: planned and committed in a child process that dies
// at a step of its own (just after its record is written, or after its first move).
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string_view>

#include "commun/tout_ou_rien.h"

// Dies the first time the change reaches `etape` ("intention", "mouvement": see `ToutOuRien`).
inline void couper_a(const std::filesystem::path& dossier, std::string_view etape,
                     const std::function<void(commun::ToutOuRien&)>& planifier) {
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    commun::ToutOuRien c(dossier, [etape](std::string_view e) {
      if (e == etape) ::_exit(0);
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
