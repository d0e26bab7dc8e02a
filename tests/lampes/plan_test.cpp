/*
 * Tests the plan keys of lamp copies and the pruning of keys whose copy no longer exists.
 */
#include <gtest/gtest.h>

#include "lampes/lampe.h"

using namespace lampes;

TEST(Plan, ClesDesCopies) {
  EXPECT_EQ(cle_de_place("p7", 1), "p7");
  EXPECT_EQ(cle_de_place("p7", 2), "p7~2");
  EXPECT_EQ(cle_de_place("p7", 16), "p7~16");
}

TEST(Plan, ElaguerNeRetireQueLesCopiesDisparues) {
  Plan plan;
  for (const char* cle : {"p7", "p7~2", "p7~3", "p7~1", "p7~02", "p7~+2", "p7~", "ancienne", "x~2", "a~2", "r~4",
                          "r~5", "p7~4294967296", "d~3"})
    plan[cle] = Position{0.5f, 0.25f};
  // p7 has two copies, so "p7~3" goes. "a~2" stays as a lamp's own id, and "d~3" goes because the
  // removed entry of d counts two copies.
  const std::vector<LampeLue> lampes = {{"p7", "", "", 1, 2}, {"a~2", "", "", 1, 1}, {"d", "", "", 1, 4}};
  const std::vector<LampeLue> retirees = {{"r", "", "", 1, 4}, {"d", "", "", 1, 2}};
  elaguer_plan(plan, lampes, retirees);
  std::vector<std::string> restent;
  for (const auto& [cle, p] : plan) restent.push_back(cle);
  EXPECT_EQ(restent, (std::vector<std::string>{"ancienne", "a~2", "p7", "p7~", "p7~+2", "p7~02", "p7~1", "p7~2",
                                               "p7~4294967296", "r~4"}));
  EXPECT_EQ(plan["p7~2"], (Position{0.5f, 0.25f}));
}
