#pragma once

#include <QString>

// The overlay companion: scripts that may lie beside the program. The client only
// starts the check script with python3 and stops both scripts by name at quit.
class OverlayCompanion
{
public:
    OverlayCompanion() = delete;

    // Starts `python3 <datadir>/overlaycheck.py` without waiting for it when
    // <datadir>/overlay.py exists; otherwise says on standard output that it does not.
    static void start(const QString &datadir);

    // Runs the two fixed stop commands through the shell, one after the other,
    // each waited for; their results are of no interest.
    static void stop();
};
