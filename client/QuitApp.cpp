/*
 * The stop commands have both returned before the event loop is asked to end.
 */
#include "QuitApp.h"

#include "OverlayCompanion.h"

#include <QCoreApplication>

void quitapp()
{
    OverlayCompanion::stop();
    QCoreApplication::quit();
}
