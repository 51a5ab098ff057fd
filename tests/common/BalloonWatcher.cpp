#include "BalloonWatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTest>
#include <QWidget>

BalloonWatcher::BalloonWatcher(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool BalloonWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType() || !watched->inherits("QBalloonTip"))
        return false;
    // The title is the bold label, the text the other one; the icon is a label with a pixmap.
    Balloon balloon;
    for (const QLabel *label : watched->findChildren<QLabel *>()) {
        if (!label->pixmap().isNull())
            balloon.hasIcon = true;
        else
            (label->font().bold() ? balloon.title : balloon.text) = label->text();
    }
    m_balloons.append(balloon);
    return false;
}

char *toString(const BalloonWatcher::Balloon &balloon)
{
    return QTest::toString(balloon.title + QStringLiteral(": ") + balloon.text);
}
