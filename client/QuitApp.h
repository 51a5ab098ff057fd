#pragma once

// The quit sequence behind the tray menu's "Quit": stops the overlay companion, then
// makes the application's ordinary quit request, which closes the visible windows
// (the main window stores its size and position as it closes) and ends the event loop.
void quitapp();
