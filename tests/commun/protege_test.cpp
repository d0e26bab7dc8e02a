/*
 * Checks commun::Protege, which gives access to its value through a guard that holds the lock
 * until the end of its scope. An exception that leaves that scope breaks the lock for good, and
 * later calls to verrouiller throw VerrouCasse.
 */
#include "commun/protege.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

TEST(Protege, UneExceptionSousLeVerrouLeCasseEtPlusPersonneNeLePrend) {
  commun::Protege<std::string> p("avant");
  {
    auto g = p.verrouiller();
    *g = "changé";
  }
  EXPECT_EQ(*p.verrouiller(), "changé");

  EXPECT_THROW(
      {
        auto g = p.verrouiller();
        g->append(" à moitié");
        throw std::runtime_error("panne");
      },
      std::runtime_error);
  EXPECT_THROW(p.verrouiller(), commun::VerrouCasse);
  EXPECT_THROW(p.verrouiller(), commun::VerrouCasse);  // never repaired
}

TEST(Protege, UneExceptionAttrapeeDansLaPorteeNeCassePasLeVerrou) {
  commun::Protege<int> p(1);
  {
    auto g = p.verrouiller();
    try {
      throw std::runtime_error("issue normale");
    } catch (const std::runtime_error&) {
    }
    *g = 2;
  }
  // Taken and left normally by a destructor that runs while another exception unwinds.
  struct PrendEnPassant {
    commun::Protege<int>& p;
    // An exception is already in flight when this guard is taken, so seeing one at release must
    // not be enough to break the lock.
    ~PrendEnPassant() { *p.verrouiller() = 3; }
  };
  try {
    PrendEnPassant prend{p};
    throw std::runtime_error("déjà en vol");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(*p.verrouiller(), 3);
}
