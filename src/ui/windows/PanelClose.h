#pragma once
// A docked tool window that closes with its panel: closing the panel (its close button)
// closes the window in it, as Esc does, instead of only hiding it.

class QWidget;

// Call from the window's showEvent; the panel is found among its ancestors once docked.
void CloseWithPanel(QWidget* form);
