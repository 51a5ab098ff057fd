#pragma once

#include <QMovie>
#include <QSplashScreen>

// The splash screen: plays an animation, each frame stretched to 360×360, with the
// frame's transparent pixels cut out of the window.
class MySplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    explicit MySplashScreen(const QString &animation);

public slots:
    void onNextFrame();

private:
    QMovie movie;
};
