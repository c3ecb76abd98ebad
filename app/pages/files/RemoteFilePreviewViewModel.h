#pragma once

#include "app/framework/PageViewModel.h"

#include <QByteArray>

namespace Tollgard::App::Pages::Files {

// A remote file's first bytes as read-only text: at most ShownBytes are
// shown, with a notice when there was more; data holding a zero byte shows a
// notice instead of text. Decoded as UTF-8, what does not decode replaced.
class RemoteFilePreviewViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the file transfer pages")
    Q_PROPERTY(QString content READ Content CONSTANT)
    Q_PROPERTY(bool cut READ IsCut CONSTANT)
    Q_PROPERTY(bool binary READ IsBinary CONSTANT)

public:
    static constexpr qsizetype ShownBytes = 204800;

    RemoteFilePreviewViewModel(const QString& fileName, const QByteArray& content);

    QUrl PageUrl() const override
    {
        return QUrl(QStringLiteral("qrc:/Tollgard/pages/files/RemoteFilePreviewPage.qml"));
    }

    QString Content() const { return m_content; }
    bool IsCut() const { return m_cut; }
    bool IsBinary() const { return m_binary; }

private:
    QString m_content;
    bool m_cut = false;
    bool m_binary = false;
};

} // namespace Tollgard::App::Pages::Files
