/*
 * Each new movie frame sets the splash picture and the window's shape together, so the outline
 * follows the animation.
 */
#include "MySplashScreen.h"

#include <QBitmap>
#include <QPixmap>

MySplashScreen::MySplashScreen(const QString &animation)
    : QSplashScreen(QPixmap())
    , movie(animation)
{
    // Connected before start(), so that the first frame is shown too.
    connect(&movie, &QMovie::frameChanged, this, &MySplashScreen::onNextFrame);
    movie.start();
}

void MySplashScreen::onNextFrame()
{
    const QPixmap pixmap = movie.currentPixmap().scaled(360, 360);
    setPixmap(pixmap);
    setMask(pixmap.mask());
}
