// The PulseAudio operations whose answer calls an object of ours back (a stream's flush or
// uncork, a server-info query): kept until answered, and cancelled when the object lets go
// of its stream or goes away, so that no answer arriving later finds it gone. A single
// unreferenced operation would be answered whenever the server gets to it, even after the
// object is freed. Everything under the connection's lock: the owner cancels them there
// before it goes.
#pragma once
#include <algorithm>
#include <vector>

#include <pulse/pulseaudio.h>

namespace plateforme {

class RappelsPulse {
 public:
  RappelsPulse() = default;
  RappelsPulse(const RappelsPulse&) = delete;
  RappelsPulse& operator=(const RappelsPulse&) = delete;

  // Keeps `o` (null: nothing was sent) and lets go of those already answered.
  void garder(pa_operation* o) {
    std::erase_if(operations_, [](pa_operation* r) {
      if (pa_operation_get_state(r) == PA_OPERATION_RUNNING) return false;
      pa_operation_unref(r);
      return true;
    });
    if (o != nullptr) operations_.push_back(o);
  }

  // No pending answer will call back.
  void annuler() {
    for (pa_operation* r : operations_) {
      if (pa_operation_get_state(r) == PA_OPERATION_RUNNING) pa_operation_cancel(r);
      pa_operation_unref(r);
    }
    operations_.clear();
  }

 private:
  std::vector<pa_operation*> operations_;
};

}  // namespace plateforme
