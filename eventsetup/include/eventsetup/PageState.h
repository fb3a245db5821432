#pragma once
// The state of a settings page's controls, kept apart from any widget: the
// page rules (what is shown, enabled, ticked, listed and selected) run on this
// state, and the page widgets only mirror it. Controls are known by the ids of
// their dialog template.
#include <map>
#include <string>
#include <vector>

#include "eventsetup/export.h"

namespace es {

struct ControlState {
  bool visible = true;
  bool enabled = true;
  bool checked = false;   // check boxes and radio buttons
  bool readOnly = false;  // edits
  std::string text;       // caption or edit text
  std::vector<std::string> items;  // lists
  int sel = -1;           // selected list entry, -1 for none
};

// The object name of a control's widget: "ctl" and its template id.
ES_API std::string ControlName(int id);

class ES_API PageState {
 public:
  ControlState& operator[](int id) { return controls_[id]; }
  const ControlState& Get(int id) const;

  void Show(int id, bool on = true) { controls_[id].visible = on; }
  void Hide(int id) { controls_[id].visible = false; }
  void Enable(int id, bool on = true) { controls_[id].enabled = on; }
  void Check(int id, bool on = true) { controls_[id].checked = on; }
  void SetText(int id, const std::string& text) { controls_[id].text = text; }
  void SetItems(int id, std::vector<std::string> items);
  // Selects entry `index`; an index outside the list clears the selection.
  void Select(int id, int index);

  bool Visible(int id) const { return Get(id).visible; }
  bool Enabled(int id) const { return Get(id).enabled; }
  bool Checked(int id) const { return Get(id).checked; }
  const std::string& Text(int id) const { return Get(id).text; }
  int Sel(int id) const { return Get(id).sel; }
  int Count(int id) const { return static_cast<int>(Get(id).items.size()); }
  const std::vector<std::string>& Items(int id) const { return Get(id).items; }

  void ShowAll(std::initializer_list<int> ids, bool on = true);

 private:
  std::map<int, ControlState> controls_;
};

}  // namespace es
