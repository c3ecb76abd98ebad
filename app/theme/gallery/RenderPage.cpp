// Renders a QML page offscreen in the light and the dark appearance and
// writes <prefix>-light.png and <prefix>-dark.png. Without a page it renders
// the control gallery.
//
//   tollgard_render_page [--size WIDTHxHEIGHT] [PAGE.qml|qrc:/...] PREFIX

#include "app/theme/ThemeInstall.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

void Pump(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a QML page in the light and the dark appearance."));
    parser.addHelpOption();
    QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Window size, WIDTHxHEIGHT."),
                                  QStringLiteral("size"));
    parser.addOption(sizeOption);
    parser.addPositionalArgument(QStringLiteral("page"), QStringLiteral("QML file or URL (default: the gallery)."));
    parser.addPositionalArgument(QStringLiteral("prefix"), QStringLiteral("Output path without -light.png."));
    parser.process(app);
    const auto arguments = parser.positionalArguments();
    if (arguments.isEmpty() || arguments.size() > 2) {
        parser.showHelp(2);
    }
    const QString prefix = arguments.last();
    QUrl page(QStringLiteral("qrc:/Tollgard/Gallery/gallery/Gallery.qml"));
    if (arguments.size() == 2) {
        const QString given = arguments.first();
        page = given.contains(QLatin1String(":/")) ? QUrl(given)
                                                   : QUrl::fromLocalFile(QFileInfo(given).absoluteFilePath());
    }

    QQmlEngine engine;
    auto* theme = Tollgard::App::Theme::InstallTheme(engine, nullptr, QDBusConnection(QStringLiteral("none")));
    QQmlComponent component(&engine, page);
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }

    std::unique_ptr<QQuickWindow> ownWindow;
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        auto* item = qobject_cast<QQuickItem*>(root.get());
        if (!item) {
            std::fprintf(stderr, "The page is neither a window nor an item\n");
            return 1;
        }
        ownWindow = std::make_unique<QQuickWindow>();
        item->setParentItem(ownWindow->contentItem());
        window = ownWindow.get();
        QSize size(static_cast<int>(item->implicitWidth()), static_cast<int>(item->implicitHeight()));
        if (size.isEmpty()) {
            size = QSize(1024, 768);
        }
        window->resize(size);
        QObject::connect(window, &QQuickWindow::widthChanged, item,
                         [item, window] { item->setWidth(window->width()); });
        QObject::connect(window, &QQuickWindow::heightChanged, item,
                         [item, window] { item->setHeight(window->height()); });
        item->setSize(size);
    }
    if (parser.isSet(sizeOption)) {
        const auto parts = parser.value(sizeOption).split(QLatin1Char('x'));
        if (parts.size() == 2) {
            window->resize(parts[0].toInt(), parts[1].toInt());
        }
    }
    window->show();

    using Mode = Tollgard::App::Theme::ThemeController::Mode;
    int status = 0;
    for (const auto& [mode, suffix] : {std::pair{Mode::Light, "light"}, std::pair{Mode::Dark, "dark"}}) {
        theme->setMode(mode);
        // Long enough for the gauges' animation to settle.
        Pump(900);
        const QString path = QStringLiteral("%1-%2.png").arg(prefix, QString::fromLatin1(suffix));
        if (!window->grabWindow().save(path)) {
            std::fprintf(stderr, "Cannot write %s\n", qPrintable(path));
            status = 1;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    }
    window->hide();
    root.reset();
    return status;
}
