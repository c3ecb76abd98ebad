#pragma once

#include "app/pages/consoles/ConsoleViewModel.h"

namespace Tollgard::App::Platform {
class Preferences;
}

namespace Tollgard::App::Pages {

// What the two terminal pages (SSH, Proxmox container) share: the terminal
// web client, its messages (typed text, size, font size), the font-size
// preference and zooming.
class TerminalConsoleViewModel : public ConsoleViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A terminal page's base")

public:
    QUrl PageUrl() const override
    {
        return QUrl(QStringLiteral("qrc:/Tollgard/pages/consoles/TerminalConsolePage.qml"));
    }

    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();

protected:
    explicit TerminalConsoleViewModel(Platform::Preferences& preferences);

    void OnRawMessageReceived(const QString& message) override;
    // The client has drawn this many bytes of output.
    virtual void AcknowledgeOutput(qint64 bytes) { Q_UNUSED(bytes); }

private:
    Platform::Preferences& m_preferences;
};

} // namespace Tollgard::App::Pages
