// The answer channel of one call of the page: answered exactly once, from any thread; the
// answer is carried to the event-loop thread, where the page's promise is settled.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <string>

namespace plateforme {

class ReponseAppel {
 public:
  // Takes a reference on both objects. Built on the event-loop thread.
  ReponseAppel(WebKitScriptMessageReply* reponse, JSCContext* js, std::string nom);
  // A call that nobody answered fails, so that the page's promise never hangs.
  ~ReponseAppel();
  ReponseAppel(const ReponseAppel&) = delete;
  ReponseAppel& operator=(const ReponseAppel&) = delete;

  // Any thread. Success carries the answer as JSON text, failure its text. Only the first
  // answer counts; the later ones are dropped.
  void repondre(bool succes, std::string texte);

 private:
  std::atomic<bool> faite_{false};
  WebKitScriptMessageReply* reponse_;
  JSCContext* js_;
  std::string nom_;
};

}  // namespace plateforme
