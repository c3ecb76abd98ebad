#pragma once

#include "app/pages/editors/EndpointEditorViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <gtest/gtest.h>

namespace Tollgard::Tests {

// Opens a new endpoint's editor filled in for an SSH host at `address` that
// signs in with the first identity the store holds; null, with the failure
// noted, when the editor did not open or its identity section did not show.
inline App::Pages::Editors::EndpointEditorViewModel* OpenSshEditorWithIdentity(WindowHarness& app,
                                                                               const QString& address)
{
    app.shell->Routes().OpenEndpointEditor(std::nullopt);
    auto* editor = qobject_cast<App::Pages::Editors::EndpointEditorViewModel*>(app.Navigator().ShownPage());
    if (editor == nullptr) {
        ADD_FAILURE() << "the endpoint editor did not open";
        return nullptr;
    }
    editor->selectType(static_cast<int>(Core::Endpoints::EndpointType::Ssh));
    for (int i = 0; i < editor->AuthMethodItems().size() && !editor->IdentitySectionShown(); ++i) {
        editor->selectAuthMethod(i);
    }
    if (!editor->IdentitySectionShown()) {
        ADD_FAILURE() << "the editor offers no identity for an SSH endpoint";
        return nullptr;
    }
    editor->SetName(QStringLiteral("lab"));
    editor->SetUrl(address);
    if (!Eventually([&] { return editor->IdentityChoice()->Items().size() >= 1; })) {
        ADD_FAILURE() << "the stored identity did not show in the editor";
        return nullptr;
    }
    editor->pickIdentity(0);
    Settle();
    return editor;
}

} // namespace Tollgard::Tests
