// UlvoChat Desktop Client: the chat service in a window that lives in the system tray.

#include <DataFiles.h>
#include <EzFont.h>
#include <MainWindow.h>
#include <StandardOutput.h>
#include <SystemTray.h>

#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <exception>
#include <iostream>

// The standard streams are guarded before anything else runs, and the QApplication is built before
// the font and widgets that need it.
int main(int argc, char *argv[])
{
    guardStandardStreams();
    try {
        QApplication app(argc, argv);
        const EzFont font(DataFiles::font);
        QApplication::setFont(font);
        // Closing the window only hides it, so without this the program would end instead of
        // staying in the tray.
        QApplication::setQuitOnLastWindowClosed(false);
        QCoreApplication::setApplicationName(QStringLiteral("UlvoChat"));

        MainWindow web;
        // Declared after the window so that it is destroyed first: it holds the window's address.
        SystemTray tray(&web);
        web.webView()->page()->setBackgroundColor(Qt::transparent);
        tray.showStartupBalloon();

        QApplication::exec();
        return 0;
    } catch (const std::exception &error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
}
