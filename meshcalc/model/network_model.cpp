/*
 * Provides the process's single model, resets a model while keeping its three settings, and marks
 * every lookup index stale so it is rebuilt on next use.
 */
#include "meshcalc/model/network_model.h"

NetworkModel& CurrentModel() {
  static NetworkModel model;
  return model;
}

void ClearModel(NetworkModel* model) {
  NetworkModel empty;
  empty.directory = model->directory;
  empty.this_system = model->this_system;
  empty.routing_bias = model->routing_bias;
  *model = std::move(empty);
}

void InvalidateLookups(NetworkModel* model) {
  model->index.nodes_valid = false;
  model->index.connect_valid = false;
  model->index.callout_valid = false;
  model->index.lists_valid = false;
}
