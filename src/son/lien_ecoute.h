// What the listening thread may do to the rest of the program:
// start the PC rhythm, give beats and keep-alive signs, hold the rhythm during a device
// switch, stop the PC rhythm, and tell the screen why listening stopped. Built by the setup
// routine around the application handle; every operation is called from the listening
// thread and takes the engine lock at most once, briefly.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace son {

class LienEcoute {
 public:
  virtual ~LienEcoute() = default;
  // Starts the rhythm with source `pc` on these lamps if the engine's revision is still the
  // expected one; the refusal text, or none on success.
  virtual std::optional<std::string> demarrer_rythme_pc(const std::vector<std::string>& lampes,
                                                        std::uint64_t revision) = 0;
  // A beat (`temps_fort`, with its strength) or a keep-alive sign; false when the PC no
  // longer drives the rhythm.
  virtual bool signaler_son(bool temps_fort, double force) = 0;
  // Holds the PC rhythm up to x seconds (0..8) more; false when the PC no longer drives it.
  virtual bool prolonger_rythme(double x) = 0;
  // Stops the rhythm only if the PC drives it.
  virtual void arreter_rythme_pc() = 0;
  // The event "ecoute" to the screen with {"texte": texte}; a failed emission is ignored.
  virtual void signaler_arret_ecoute(const std::string& texte) = 0;
};

}  // namespace son
