// Serving the embedded screen files through the custom scheme: lookup with its fall-backs,
// decompression, media type and security policy headers.
#include "plateforme/schema.h"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "plateforme/brotli.h"

namespace plateforme {
namespace {

// Answers the web view's requests for the custom scheme out of files embedded in the program.
// servir() looks the decoded path up in contexte.ecran, decompresses the file found and passes it
// to repondre(), which builds the response; the 404 and 500 answers take the same way, with an
// empty body. installer_schema() connects servir() to the web context, and est_page_du_programme()
// tests addresses against the origin from which adresse_page() builds its own.
std::string chemin_demande(WebKitURISchemeRequest* requete) {
  const char* brut = webkit_uri_scheme_request_get_path(requete);
  if (brut == nullptr) return {};
  std::unique_ptr<char, decltype(&g_free)> decode(g_uri_unescape_string(brut, nullptr), g_free);
  // Unescaping gives null for a malformed sequence such as "%zz"; the path is then looked up as it
  // was received.
  return decode ? decode.get() : brut;
}

void repondre(WebKitURISchemeRequest* requete, const config::Contexte& contexte, int statut,
              const char* raison, std::string contenu, std::string_view type) {
  // The content moves to the heap so that the GBytes can point into it without a copy. The stream
  // may still be read after this function returns, so the string is deleted only with the last
  // reference to the bytes.
  auto* octets = new std::string(std::move(contenu));
  GBytes* bytes = g_bytes_new_with_free_func(
      octets->data(), octets->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
      octets);
  GInputStream* flux = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reponse =
      webkit_uri_scheme_response_new(flux, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(reponse, statut, raison);
  const std::string type_texte(type);
  webkit_uri_scheme_response_set_content_type(reponse, type_texte.c_str());
  SoupMessageHeaders* entetes = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(entetes, "Content-Type", type_texte.c_str());
  soup_message_headers_append(entetes, "Content-Security-Policy",
                              contexte.politique_securite.c_str());
  // The response takes ownership of `entetes`, which is why it is not released below with the
  // other objects.
  webkit_uri_scheme_response_set_http_headers(reponse, entetes);
  webkit_uri_scheme_request_finish_with_response(requete, reponse);
  g_object_unref(reponse);
  g_object_unref(flux);
  g_bytes_unref(bytes);
}

void servir(WebKitURISchemeRequest* requete, gpointer donnees) {
  const auto& contexte = *static_cast<const config::Contexte*>(donnees);
  const config::FichierEmbarque* fichier = contexte.ecran.trouver(chemin_demande(requete));
  if (fichier == nullptr) {
    repondre(requete, contexte, 404, "Not Found", {}, "text/plain; charset=utf-8");
    return;
  }
  // The file exists at this point, so a failed decompression is reported as 500 and not as a
  // missing file.
  std::optional<std::string> contenu = decompresser(*fichier);
  if (!contenu) {
    repondre(requete, contexte, 500, "Internal Server Error", {}, "text/plain; charset=utf-8");
    return;
  }
  repondre(requete, contexte, 200, "OK", std::move(*contenu), config::type_media(fichier->chemin));
}

}  // namespace

std::string adresse_page(const config::ReglagesFenetre& fenetre) {
  return std::string(origine_locale) + "/" + fenetre.page;
}

bool est_page_du_programme(std::string_view adresse) {
  if (!adresse.starts_with(origine_locale)) return false;
  adresse.remove_prefix(origine_locale.size());
  return adresse.empty() || adresse.front() == '/' || adresse.front() == '?' ||
         adresse.front() == '#';
}

void installer_schema(WebKitWebContext* web, const config::Contexte& contexte) {
  const std::string nom(schema);
  // The cast only fits the C signature: servir() turns the pointer back into a const reference.
  // The null last argument means that WebKit frees nothing when the registration ends.
  webkit_web_context_register_uri_scheme(web, nom.c_str(), servir,
                                         const_cast<config::Contexte*>(&contexte), nullptr);
  WebKitSecurityManager* securite = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(securite, nom.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, nom.c_str());
}

}  // namespace plateforme
