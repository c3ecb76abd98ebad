#include "app/pages/files/RemoteFilePreviewViewModel.h"

namespace Tollgard::App::Pages::Files {

RemoteFilePreviewViewModel::RemoteFilePreviewViewModel(const QString& fileName, const QByteArray& content)
{
    SetTitle(fileName);
    const QByteArrayView shown = QByteArrayView(content).first(std::min(content.size(), ShownBytes));
    m_binary = shown.contains('\0');
    m_cut = !m_binary && content.size() > ShownBytes;
    if (!m_binary) {
        m_content = QString::fromUtf8(shown);
    }
}

} // namespace Tollgard::App::Pages::Files
