#include "core/iis/IisDemoData.h"

#include "core/monitoring/DemoAnswer.h"

namespace Tollgard::Core::Iis::IisDemoData {

using namespace Monitoring::Demo;

QList<IisSiteSummary> Sites()
{
    const QString started = QString::fromLatin1(StartedState);
    return {
        {QStringLiteral("Default Web Site"), started, QStringLiteral("%SystemDrive%\\inetpub\\wwwroot"),
         QStringLiteral("http *:80:"), QStringLiteral("DefaultAppPool"), started},
        {QStringLiteral("Intranet"), started, QStringLiteral("D:\\Sites\\Intranet"),
         QStringLiteral("https *:443:intranet.example.local"), QStringLiteral("IntranetPool"), started},
    };
}

} // namespace Tollgard::Core::Iis::IisDemoData
