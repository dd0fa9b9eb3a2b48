#include "meshcalc/routing_database.h"

#include "meshcalc/model/model_lookups.h"

namespace {

// NOT BUILT YET: the writing of BBSDATA.NET, BBSDATA.IND and BBSDATA.ROU
// and the stamping of the list files. Writes nothing.
void WriteRoutingFilesNotBuilt(NetworkModel* /*model*/) {}

}  // namespace

int32_t WriteRoutingDatabase(NetworkModel* model) {
  WriteRoutingFilesNotBuilt(model);
  // The routed count is the model's own, so the closing log line is right
  // even before the files are written.
  return CountRoutedNodes(*model);
}
