/*
 * Decides, for one message, which copies leave and where they go. Each destination is sorted into
 * a group by its target, next hop and dead cause, and each group becomes one RoutedCopy with its
 * own addressing. PlanCopies makes these decisions from a RouteTable alone, and DeadLine turns a
 * dead copy into the log line that the route run writes. Groups come in the order their first
 * destination appears, and a system is kept only once in its group.
 */
#include "netxfer/route/next_hop.h"

#include "common/log_console.h"

namespace {

// One group of destinations that leave by the same way.
struct Group {
  // Groups are told apart by target, hop and cause together, so two dead groups with different
  // causes stay separate copies even though both are written to the dead packet.
  CopyTarget target;
  uint16_t hop;
  DeadCause cause;
  std::vector<uint16_t> systems;
};

// The search is linear, so groups keep the order they were made in, and a miss appends a new empty
// group. The pointer returned is used only until the next call, which may push_back and move the
// vector.
Group* FindGroup(std::vector<Group>* groups, CopyTarget target, uint16_t hop, DeadCause cause) {
  for (Group& g : *groups) {
    if (g.target == target && g.hop == hop && g.cause == cause) return &g;
  }
  groups->push_back(Group{target, hop, cause, {}});
  return &groups->back();
}

}  // namespace

std::vector<RoutedCopy> PlanCopies(const NetMessageHeader& header,
                                   const std::vector<uint16_t>& list,
                                   const RouteTable& table, uint16_t arrived_from) {
  // A message from any other system is in transit, and only messages in transit can be found to be
  // going back.
  const bool in_transit = header.from_system != table.this_system;
  std::vector<uint16_t> destinations = list;
  // With no list, the header's to_system is the only destination. If to_system is also 0, there is
  // nothing to route, so the whole message goes dead with its header and empty list unchanged.
  if (destinations.empty()) {
    if (header.to_system == 0) {
      RoutedCopy copy;
      copy.cause = DeadCause::kNoDestination;
      copy.header = header;
      copy.list = list;
      return {copy};
    }
    destinations.push_back(header.to_system);
  }

  std::vector<Group> groups;
  for (const uint16_t system : destinations) {
    // System 0 never indexes the table and counts as having no route.
    const int32_t hop = system == 0 ? -1 : table.hop[system];
    Group* group = nullptr;
    // The checks run in this order: this system first, so mail for here is local even in transit;
    // then no route; then going back; then a hop naming this system. For example, with the tests'
    // small network, a message to 6 from 2 is in transit and hop[6] is 2, equal to from_system, so
    // it goes dead as kWouldReturn with hop 2.
    if (system == table.this_system) {
      group = FindGroup(&groups, CopyTarget::kLocal, 0, DeadCause::kNone);
    } else if (hop < 0) {
      group = FindGroup(&groups, CopyTarget::kDead, 0, DeadCause::kNoRoute);
    } else if (in_transit && (hop == arrived_from || hop == header.from_system)) {
      group = FindGroup(&groups, CopyTarget::kDead, static_cast<uint16_t>(hop),
                        DeadCause::kWouldReturn);
    } else if (hop == table.this_system) {
      // Only this system's own record routes to itself; a record of another
      // system naming this one would send the mail round in a circle here.
      group = FindGroup(&groups, CopyTarget::kDead, 0, DeadCause::kNoRoute);
    } else {
      group = FindGroup(&groups, CopyTarget::kSystem, static_cast<uint16_t>(hop),
                        DeadCause::kNone);
    }
    bool listed = false;
    // A system named twice is kept once, so a list {4, 4} gives a single copy addressed to 4.
    for (const uint16_t s : group->systems) listed = listed || s == system;
    if (!listed) group->systems.push_back(system);
  }

  std::vector<RoutedCopy> copies;
  for (const Group& g : groups) {
    RoutedCopy copy;
    copy.target = g.target;
    copy.hop = g.hop;
    copy.cause = g.cause;
    copy.hold = g.target == CopyTarget::kSystem && table.hold[g.hop] != 0;
    // dead_system is the group's first system, so a no-route group {7, 900} logs @7.
    copy.dead_system = g.cause == DeadCause::kNone ? 0 : g.systems.front();
    copy.header = header;
    // The local group, or a group of one system, is addressed by to_system with no list. A larger
    // group keeps to_system 0 and carries its systems as the list. For example, list {4, 5, 6}
    // with 4 and 6 behind hop 2 gives a copy to hop 2 with list {4, 6} and list_count 2, and a
    // copy to 5 with no list.
    if (g.target == CopyTarget::kLocal || g.systems.size() == 1) {
      copy.header.to_system = g.target == CopyTarget::kLocal ? table.this_system : g.systems[0];
      copy.header.list_count = 0;
    } else {
      copy.header.to_system = 0;
      copy.header.list_count = static_cast<uint16_t>(g.systems.size());
      copy.list = g.systems;
    }
    copies.push_back(std::move(copy));
  }
  return copies;
}

std::string DeadLine(const RoutedCopy& copy) {
  const NetMessageHeader& h = copy.header;
  // For kWouldReturn, copy.hop holds the system the copy would have gone back to, and the line
  // prints it after the first concerned system.
  switch (copy.cause) {
    case DeadCause::kNone:
      return "";
    case DeadCause::kNoRoute:
      return Format("- No route to @%u: type %u from #%u @%u kept in DEAD.NET\r\n",
                    copy.dead_system, h.main_type, h.from_user, h.from_system);
    case DeadCause::kNoDestination:
      return Format("- No destination: type %u from #%u @%u kept in DEAD.NET\r\n", h.main_type,
                    h.from_user, h.from_system);
    case DeadCause::kWouldReturn:
      return Format("- Route to @%u leads back to @%u: type %u from #%u @%u kept in DEAD.NET\r\n",
                    copy.dead_system, copy.hop, h.main_type, h.from_user, h.from_system);
  }
  // Reached only for a cause value outside the four named cases.
  return "";
}
