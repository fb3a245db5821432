/*
 * Keeps the table that links command ids to their work, along with the title bar's chooser, unlock
 * and fetch hooks. RunCommandAction looks up an id and runs what was registered, using a context
 * such as FrameCommandContext builds.
 */
#include "commands.h"

#include <map>
#include <mutex>

#include "main_frame.h"

namespace {
std::mutex g_mu;
// Built on first use, so registration does not depend on the order in which static objects are
// constructed.
std::map<int, CommandAction>& actions() {
  static std::map<int, CommandAction> a;
  return a;
}
GroupChooser& chooser() {
  static GroupChooser c;
  return c;
}
UnlockCheck& unlock() {
  static UnlockCheck u;
  return u;
}
MessageFetch& fetch() {
  static MessageFetch f;
  return f;
}
}  // namespace

void RegisterCommandAction(int id, CommandAction action) {
  std::lock_guard<std::mutex> l(g_mu);
  if (action)
    actions()[id] = std::move(action);
  else
    actions().erase(id);
}

bool HasCommandAction(int id) {
  std::lock_guard<std::mutex> l(g_mu);
  return actions().count(id) != 0;
}

CommandResult RunCommandAction(int id, CommandContext& ctx) {
  CommandAction a;
  {
    std::lock_guard<std::mutex> l(g_mu);
    auto it = actions().find(id);
    if (it == actions().end()) return {};
    // The action is copied and run after the lock is released. Run under the lock, an action that
    // registers or runs another command would lock the non-recursive mutex twice.
    a = it->second;
  }
  return a(ctx);
}

void ClearCommandActions() {
  std::lock_guard<std::mutex> l(g_mu);
  actions().clear();
  chooser() = nullptr;
  unlock() = nullptr;
  fetch() = nullptr;
}

void RegisterGroupChooser(GroupChooser c) { chooser() = std::move(c); }
const GroupChooser& GetGroupChooser() { return chooser(); }
void RegisterUnlockCheck(UnlockCheck c) { unlock() = std::move(c); }
const UnlockCheck& GetUnlockCheck() { return unlock(); }
void RegisterMessageFetch(MessageFetch f) {
  std::lock_guard<std::mutex> l(g_mu);
  fetch() = std::move(f);
}
MessageFetch GetMessageFetch() {
  std::lock_guard<std::mutex> l(g_mu);
  return fetch();
}

CommandContext FrameCommandContext(CMainFrame* frame, QWidget* parent) {
  CommandContext c;
  c.frame = frame;
  // Each pointer depends on the one before, so a null frame gives a context of nulls.
  c.svc = frame ? &frame->Service() : nullptr;
  c.dm = c.svc ? c.svc->DataManager() : nullptr;
  c.db = c.svc ? c.svc->Database() : nullptr;
  c.parent = parent;
  return c;
}
