// A change of several files cut by a crash just after its record is written: planned and
// committed in a child process that dies at the record's step.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string_view>

#include "commun/tout_ou_rien.h"

inline void couper_a_l_intention(const std::filesystem::path& dossier,
                                 const std::function<void(commun::ToutOuRien&)>& planifier) {
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    commun::ToutOuRien c(dossier, [](std::string_view etape) {
      if (etape == "intention") ::_exit(0);
    });
    planifier(c);
    c.valider();
    ::_exit(1);
  }
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
}
