/*
 * Keeps the state of page controls by id. Writing creates a missing entry, while Get returns a
 * shared default and adds nothing.
 */
#include "eventsetup/PageState.h"

namespace es {

std::string ControlName(int id) { return "ctl" + std::to_string(id); }

const ControlState& PageState::Get(int id) const {
  static const ControlState none;
  auto it = controls_.find(id);
  return it == controls_.end() ? none : it->second;
}

void PageState::SetItems(int id, std::vector<std::string> items) {
  ControlState& c = controls_[id];
  c.items = std::move(items);
  // A position in the old list means nothing in the new one, so callers select again.
  c.sel = -1;
}

void PageState::Select(int id, int index) {
  ControlState& c = controls_[id];
  c.sel = (index >= 0 && index < static_cast<int>(c.items.size())) ? index : -1;
}

void PageState::ShowAll(std::initializer_list<int> ids, bool on) {
  for (int id : ids) controls_[id].visible = on;
}

}  // namespace es
