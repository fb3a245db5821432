#pragma once
// Registers the bars' commands that the data-editing dialogs serve.
void RegisterDataEditingActions();
