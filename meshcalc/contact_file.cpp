#include "meshcalc/contact_file.h"

namespace {

// NOT BUILT YET: the contact file upkeep. Reads and writes nothing.
void UpdateContactFileNotBuilt(NetworkModel* /*model*/) {}

}  // namespace

void UpdateContactFile(NetworkModel* model) { UpdateContactFileNotBuilt(model); }
