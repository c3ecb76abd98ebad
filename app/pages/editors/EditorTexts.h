#pragma once

#include "app/framework/DialogService.h"
#include "app/localization/AppStrings.h"

namespace Tollgard::App::Pages::Editors {

// Localised texts of the editor pages by their fixed keys.
using Localization::Text;

// Asks whether to throw away the changes of an editor (the message says
// which); true when the user chose to discard them.
inline QCoro::Task<bool> AskToDiscardAsync(Framework::DialogService& dialogs, QString message,
                                           Core::Async::CancellationToken token)
{
    QString title = Text("editor.discard.title");
    QString accept = Text("editor.discard.accept");
    QString cancel = Text("editor.discard.keepEditing");
    const bool discard = co_await dialogs.ConfirmAsync(title, message, accept, cancel, true, token);
    co_return discard;
}

} // namespace Tollgard::App::Pages::Editors
