// The pool of worker threads: concurrency up to its limit, queued tasks, stopping.
#include "appli/pool_taches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Counts the tasks that start and holds them until released.
struct Barriere {
  std::promise<void> feu;
  std::shared_future<void> attente = feu.get_future().share();
  std::atomic<int> partis{0};
  std::mutex verrou;
  std::condition_variable depart;
  bool attendre_partis(int n) {
    std::unique_lock v(verrou);
    return depart.wait_for(v, 20s, [&] { return partis.load() >= n; });
  }
  std::function<void()> tache() {
    return [this] {
      {
        std::lock_guard v(verrou);
        ++partis;
      }
      depart.notify_all();
      attente.wait();
    };
  }
};

TEST(PoolTaches, LesTachesTournentEnsembleJusquALaLimitePuisAttendentLeurTour) {
  Barriere b;
  std::atomic<int> finies{0};
  {
    appli::PoolTaches pool(3, 50ms);
    for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(pool.lancer([&, t = b.tache()] {
        t();
        ++finies;
      }));
    ASSERT_TRUE(b.attendre_partis(3));
    EXPECT_EQ(b.partis.load(), 3);  // the two others wait for a free thread
    b.feu.set_value();
    ASSERT_TRUE(b.attendre_partis(5));
    while (finies.load() < 5) std::this_thread::yield();
  }
  EXPECT_EQ(finies.load(), 5);
}

TEST(PoolTaches, UneTacheQuiLanceUneExceptionNArretePasLePool) {
  appli::PoolTaches pool(1, 50ms);
  std::promise<int> p;
  ASSERT_TRUE(pool.lancer([] { throw std::runtime_error("panne"); }));
  ASSERT_TRUE(pool.lancer([&] { p.set_value(7); }));
  EXPECT_EQ(p.get_future().get(), 7);
}

TEST(PoolTaches, UnFilResteInactifTropLongtempsPuisRevientAuBesoin) {
  appli::PoolTaches pool(1, 1ms);
  for (int i = 0; i < 3; ++i) {
    std::promise<int> p;
    ASSERT_TRUE(pool.lancer([&p, i] { p.set_value(i); }));
    EXPECT_EQ(p.get_future().get(), i);
    std::this_thread::sleep_for(5ms);  // lets the idle thread end before the next task
  }
}

TEST(PoolTaches, ALArretLesTachesEnAttenteSontLibereesSansTourner) {
  Barriere b;
  // Released with the queued task: only then can the running one end.
  struct Liberateur {
    Barriere* b;
    ~Liberateur() { b->feu.set_value(); }
  };
  std::atomic<bool> tournee{false};
  {
    appli::PoolTaches pool(1, 1s);
    ASSERT_TRUE(pool.lancer(b.tache()));
    ASSERT_TRUE(b.attendre_partis(1));
    std::shared_ptr<Liberateur> liberateur(new Liberateur{&b});
    ASSERT_TRUE(pool.lancer([liberateur, &tournee] { tournee = true; }));
    liberateur.reset();
  }
  EXPECT_FALSE(tournee.load());
}

}  // namespace
