#pragma once

#include "app/pages/files/SftpToolViewModel.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/SshdFixture.h"

#include <gtest/gtest.h>

namespace Tollgard::Tests {

// Opens the SFTP page with its form filled in for the test sshd, to log in
// with the one identity the store holds; null, with the failure noted, when
// the page did not open or the identity did not show.
inline App::Pages::Files::SftpToolViewModel* OpenSftpForIdentity(WindowHarness& app, const SshdFixture& sshd)
{
    app.shell->Routes().OpenSftpTool();
    auto* page = qobject_cast<App::Pages::Files::SftpToolViewModel*>(app.Navigator().ShownPage());
    if (page == nullptr) {
        ADD_FAILURE() << "the SFTP page did not open";
        return nullptr;
    }
    if (!Eventually([&] { return page->Identities().size() == 1; })) {
        ADD_FAILURE() << "the stored identity did not show on the SFTP page";
        return nullptr;
    }
    page->setHost(QStringLiteral("127.0.0.1"));
    page->setPort(QString::number(sshd.Port()));
    page->setAuthMethod(1);
    page->setIdentityIndex(0);
    return page;
}

} // namespace Tollgard::Tests
