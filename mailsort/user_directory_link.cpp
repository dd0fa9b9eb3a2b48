#include "mailsort/user_directory_link.h"

namespace {

// Stands for the loaded index until Local delivery supplies it; main type 7
// messages then reach HandleMailByName, which keeps them for a later run.
bool g_names_loaded = false;

}  // namespace

bool EnsureNameIndexLoaded() {
  g_names_loaded = true;  // Local delivery connects here: LoadNameIndex.
  return true;
}

void ReleaseNameIndex() { g_names_loaded = false; }

bool NameIndexLoaded() { return g_names_loaded; }

void SaveStatusAtEnd() {
  // Local delivery connects here: SaveStatus. The status record is not
  // changed by this program yet, so there is nothing to write back.
}
