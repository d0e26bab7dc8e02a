// Start-up milestones: nothing on the standard error output unless asked for.
#include <gtest/gtest.h>

#include <cstdlib>

#include "commun/jalons.h"

TEST(Jalons, RienSansLaVariable) {
  unsetenv("ORVANEL_JALONS");
  testing::internal::CaptureStderr();
  commun::noter_jalon("main");
  commun::noter_jalon("fenetre", 42);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Jalons, UneLigneParJalonQuandDemande) {
  setenv("ORVANEL_JALONS", "1", 1);
  testing::internal::CaptureStderr();
  commun::noter_jalon("page-document", 1234567890123);
  // The second call passes no time, so two clock readings taken around it bracket the value it
  // must print.
  const std::int64_t avant = commun::monotone_ns();
  commun::noter_jalon("main");
  const std::int64_t apres = commun::monotone_ns();
  const std::string sortie = testing::internal::GetCapturedStderr();
  unsetenv("ORVANEL_JALONS");
  // rfind with start 0 can match nowhere but at the beginning, so this is a prefix test. ASSERT
  // leaves the test here, before stoll is handed unexpected text.
  ASSERT_EQ(sortie.rfind("jalon page-document 1234567890123\njalon main ", 0), 0u) << sortie;
  const std::int64_t quand = std::stoll(sortie.substr(sortie.rfind(' ') + 1));
  EXPECT_GE(quand, avant);
  EXPECT_LE(quand, apres);
}
