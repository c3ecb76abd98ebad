#pragma once

#include "core/hyperv/HyperVSshService.h"
#include "core/iis/IisSshService.h"
#include "core/mssql/MssqlSshService.h"
#include "core/ssh/PowerShell.h"
#include "tests/support/WorkloadTestBed.h"
#include "tests/support/PollFailure.h"

namespace Tollgard::Tests {

// Windows hosts get every script as powershell -EncodedCommand; the fake
// `powershell` records the arguments, so the script can be decoded back.
class WindowsWorkloadTest : public WorkloadServiceTest {
protected:
    void SetUp() override { InstallTool(QStringLiteral("powershell")); }

    QString LastScript() const
    {
        const auto calls = Tool->Calls();
        if (calls.isEmpty()) {
            ADD_FAILURE() << "powershell was not called";
            return {};
        }
        const QStringList& arguments = calls.last();
        EXPECT_EQ(arguments.mid(0, 3), (QStringList{"-NoProfile", "-NonInteractive", "-EncodedCommand"}));
        EXPECT_EQ(arguments.size(), 4);
        const auto script =
            Core::Ssh::PowerShell::DecodeEncodedCommand(QStringLiteral("powershell ") + arguments.join(u' '));
        EXPECT_TRUE(script);
        return script.value_or(QString());
    }

    Core::HyperV::HyperVSshService HyperV{Bed.Connector};
    Core::Mssql::MssqlSshService Mssql{Bed.Connector};
    Core::Iis::IisSshService Iis{Bed.Connector};
};

struct ListingCase {
    const char* Name;
    ScriptedTool::Answer Answer;
    // Absent: the listing must fail; its message starts with ExpectedMessage.
    std::optional<qsizetype> ExpectedCount;
    QString ExpectedMessage;
};

template<typename Result>
inline void ExpectListing(const ListingCase& c, const Result& result)
{
    if (c.ExpectedCount) {
        EXPECT_EQ(result.State, Core::Monitoring::ConnectivityState::Reachable)
            << c.Name << ": " << Tollgard::Tests::PollMessage(result).toStdString();
        EXPECT_EQ(result.Data.size(), *c.ExpectedCount) << c.Name;
    } else {
        EXPECT_EQ(result.State, Core::Monitoring::ConnectivityState::Unreachable) << c.Name;
        EXPECT_TRUE(result.Data.isEmpty()) << c.Name;
        EXPECT_TRUE(Tollgard::Tests::PollMessage(result).startsWith(c.ExpectedMessage))
            << c.Name << ": " << Tollgard::Tests::PollMessage(result).toStdString();
    }
}

inline const QString ReaderError = QStringLiteral("The JSON text is malformed");

} // namespace Tollgard::Tests
