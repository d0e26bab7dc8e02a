// Unpacking a release package (a .tar.xz held in memory) into a private folder.
#pragma once
#include <filesystem>
#include <string_view>

namespace maj {

// Unpacks every member of `paquet` under `dossier`, which exists. Refused (ErreurMaj with
// the member's name): an absolute path or a ".." component, a link (symbolic or hard) whose
// target is absolute or holds a ".." component (so that no link leads out of `dossier`), a
// member written through a symbolic link, a device, pipe or socket, a set-user-id or
// set-group-id bit, an unreadable archive. Owners are not restored. What was written before
// a refusal stays: the caller removes the folder.
void depaqueter(std::string_view paquet, const std::filesystem::path& dossier);

}  // namespace maj
