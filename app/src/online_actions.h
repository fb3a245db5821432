#pragma once
// Registers the commands that reach the web: the online update (navigation
// bar), the publish command and the platform message sheet (title bar).
void RegisterOnlineActions();
