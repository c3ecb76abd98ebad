#include "app/pages/settings/LicencesViewModel.h"

#include "app/localization/AppStrings.h"

#include <QFile>

namespace Tollgard::App::Pages {

using Localization::Text;

namespace {

QString Resource(const char* file) { return QStringLiteral(":/Tollgard/licences/") + QLatin1String(file); }

} // namespace

const QList<LicensedComponent>& LicencesViewModel::AllComponents()
{
    // Every library the application calls or compiles in, the web clients
    // its console pages bundle, and the fonts it draws with. The Debian
    // copyright file of each names its authors and licences; the full texts
    // follow where the licence asks for them to be passed on.
    static const QList<LicensedComponent> components{
        {QStringLiteral("Qt 6"),
         QStringLiteral("LGPL-3.0"),
         "licences.notice.qt",
         {Resource("qtbase.txt"), Resource("qtdeclarative.txt"), Resource("qtwebsockets.txt"),
          Resource("qtwebchannel.txt"), Resource("qtpositioning.txt"), Resource("LGPL-3.txt"), Resource("GPL-3.txt")}},
        {QStringLiteral("Qt WebEngine (Chromium)"),
         QStringLiteral("LGPL-3.0, BSD-3-Clause and others"),
         "licences.notice.qtWebEngine",
         {Resource("qtwebengine.txt"), Resource("LGPL-3.txt"), Resource("GPL-3.txt")}},
        {QStringLiteral("QCoro"), QStringLiteral("MIT"), "licences.notice.qcoro", {Resource("qcoro.txt")}},
        {QStringLiteral("QtKeychain"),
         QStringLiteral("BSD-3-Clause"),
         "licences.notice.qtKeychain",
         {Resource("qtkeychain.txt")}},
        {QStringLiteral("libssh"),
         QStringLiteral("LGPL-2.1"),
         "licences.notice.libssh",
         {Resource("libssh.txt"), Resource("LGPL-2.1.txt")}},
        {QStringLiteral("OpenSSL"),
         QStringLiteral("Apache-2.0"),
         "licences.notice.openssl",
         {Resource("openssl.txt"), Resource("Apache-2.0.txt")}},
        {QStringLiteral("libcurl"), QStringLiteral("curl"), "licences.notice.curl", {Resource("curl.txt")}},
        {QStringLiteral("JSON for Modern C++"),
         QStringLiteral("MIT"),
         "licences.notice.json",
         {Resource("nlohmann-json.txt")}},
        {QStringLiteral("Linux-PAM"),
         QStringLiteral("BSD-3-Clause"),
         "licences.notice.pam",
         {Resource("linux-pam.txt")}},
        {QStringLiteral("libxcrypt"),
         QStringLiteral("LGPL-2.1 and others"),
         "licences.notice.libxcrypt",
         {Resource("libxcrypt.txt"), Resource("LGPL-2.1.txt")}},
        {QStringLiteral("xterm.js"), QStringLiteral("MIT"), "licences.notice.xterm", {Resource("xterm.txt")}},
        {QStringLiteral("noVNC"),
         QStringLiteral("MPL-2.0"),
         "licences.notice.novnc",
         {Resource("novnc.txt"), Resource("MPL-2.0.txt")}},
        {QStringLiteral("IronRDP web client"),
         QStringLiteral("MIT or Apache-2.0"),
         "licences.notice.ironrdp",
         {Resource("ironrdp.txt"), Resource("Apache-2.0.txt")}},
        {QStringLiteral("Inter"), QStringLiteral("OFL-1.1"), "licences.notice.inter", {Resource("inter.txt")}},
        {QStringLiteral("Material Design Icons"),
         QStringLiteral("Apache-2.0"),
         "licences.notice.materialIcons",
         {Resource("material-icons.txt"), Resource("Apache-2.0.txt")}},
    };
    return components;
}

QString LicencesViewModel::LicenceText(const LicensedComponent& component)
{
    QStringList parts;
    for (const auto& path : component.TextFiles) {
        QFile file(path);
        // The build puts every file in; a missing one would be a build fault,
        // named rather than shown as nothing.
        const QString text =
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : Text("licences.textMissing", {path});
        parts.append(QStringLiteral("── %1 ──\n\n%2").arg(path.section(QLatin1Char('/'), -1), text.trimmed()));
    }
    return parts.join(QStringLiteral("\n\n"));
}

LicencesViewModel::LicencesViewModel()
    : m_components({QByteArrayLiteral("name"), QByteArrayLiteral("licence"), QByteArrayLiteral("notice")})
{
    SetTitle(Text("licences.title"));
    QList<QVariantMap> rows;
    for (const auto& component : AllComponents()) {
        rows.append({{QStringLiteral("name"), component.Name},
                     {QStringLiteral("licence"), component.Licence},
                     {QStringLiteral("notice"), Localization::AppStrings::Get(QLatin1String(component.NoticeKey))}});
    }
    m_components.Replace(rows);
}

void LicencesViewModel::toggleText(int index)
{
    if (index == m_shownIndex || index < 0 || index >= AllComponents().size()) {
        m_shownIndex = -1;
        m_shownText.clear();
    } else {
        m_shownIndex = index;
        m_shownText = LicenceText(AllComponents().at(index));
    }
    Q_EMIT shownChanged();
}

} // namespace Tollgard::App::Pages
